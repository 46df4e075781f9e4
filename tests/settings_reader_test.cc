// The settings file's line reader on its own, over bytes held in memory.

#include <gtest/gtest.h>

#include <string>

#include "driver/settings_file.h"

namespace driver {
namespace {

// The three lines as the settings file's reader reads them: the flag line cut to 255
// characters, the other two kept whole.
ConfigLines ReadThree(const std::string& data) {
  std::size_t at = 0;
  SettingsLineReader reader(
      [&] { return at < data.size() ? static_cast<unsigned char>(data[at++]) : -1; });
  ConfigLines lines;
  lines[0] = reader.ReadLine(kLongestKeptLine);
  lines[1] = reader.ReadLine(255);
  lines[2] = reader.ReadLine(kLongestKeptLine);
  return lines;
}

TEST(SettingsLineReaderTest, Lines) {
  const std::string long_line(300, 'x');
  const std::string lf_file = "C:\\QRX\\DATA\\\nZ\n32000\n";
  struct Case {
    const char* what;
    std::string data;
    ConfigLines lines;
  } cases[] = {
      {"CR LF", "C:\\QRX\\DATA\\\r\nZ\r\n32000\r\n---\r\n", {"C:\\QRX\\DATA\\", "Z", "32000"}},
      {"CR alone", "a\rb\rc\r", {"a", "b", "c"}},
      {"LF alone is an ordinary character", lf_file, {lf_file, "", ""}},
      {"Ctrl-Z in line 2", "path\r\nZ\x1aignored\r\n500\r\n", {"path", "Z", ""}},
      {"300-character path line, kept whole",
       long_line + "\r\nF\r\n12\r\n",
       {long_line, "F", "12"}},
      {"300-character flag line, cut",
       "p\r\n" + long_line + "\r\n12\r\n",
       {"p", std::string(255, 'x'), "12"}},
      {"300-character points line, kept whole",
       "p\r\nF\r\n" + std::string(295, ' ') + "12345\r\n",
       {"p", "F", std::string(295, ' ') + "12345"}},
      {"two lines", "p\r\nf\r\n", {"p", "f", ""}},
      {"no line end at the end", "p\r\nf\r\n7", {"p", "f", "7"}},
      {"empty file", "", {"", "", ""}},
      {"blanks and tabs kept", " p \r\n\tf\r\n 12 \r\n", {" p ", "\tf", " 12 "}},
      {"empty flag line", "C:\\X\\\r\n\r\n5\r\n", {"C:\\X\\", "", "5"}},
      {"CR CR LF", "a\r\r\nb\r\n", {"a", "", "b"}},
      {"bytes above 127 kept", "\x82\xff\r\n", {"\x82\xff", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadThree(c.data), c.lines) << c.what;
}

// A settings file that is a pipe or a terminal gives its bytes as they come: reading the three
// lines must not wait for a byte after the third line's CR.
TEST(SettingsLineReaderTest, ReadsNothingPastTheThirdLine) {
  for (const std::string data : {"a\r\nb\r\nc\r\nlegend\r\n", "a\rb\rc\rX", "a\r\nb\r\nc\r"}) {
    const std::size_t third_cr = data.find('\r', data.find('\r', data.find('\r') + 1) + 1);
    std::size_t at = 0;
    SettingsLineReader reader([&]() -> int {
      if (at > third_cr) ADD_FAILURE() << "read past the third line of " << data;
      return at < data.size() ? static_cast<unsigned char>(data[at++]) : -1;
    });
    EXPECT_EQ(reader.ReadLine(kLongestKeptLine), "a");
    EXPECT_EQ(reader.ReadLine(255), "b");
    EXPECT_EQ(reader.ReadLine(kLongestKeptLine), "c");
    EXPECT_EQ(at, third_cr + 1);
  }
}

// A file whose lines never end (a file of zeros, a link to a device that slipped past the
// opening's test) is read no further than a line's cap and the skipping past it allow, however
// many bytes it could give: the lines after a line that long are empty.
TEST(SettingsLineReaderTest, AnEndlessLineIsReadABoundedWay) {
  constexpr std::size_t kBound = 3 * (2 * kLongestKeptLine + 2);
  struct Case {
    const char* what;
    std::size_t endless_line;  // 0, 1 or 2: the line that never ends; before it "p", "F"
    ConfigLines lines;
  } cases[] = {
      {"an endless path line", 0, {std::string(kLongestKeptLine, '0'), "", ""}},
      {"an endless flag line", 1, {"p", std::string(255, '0'), ""}},
      {"an endless points line", 2, {"p", "F", std::string(kLongestKeptLine, '0')}},
  };
  for (const Case& c : cases) {
    const std::string before = std::string("p\r\nF\r\n").substr(0, c.endless_line * 3);
    std::size_t at = 0;
    SettingsLineReader reader([&]() -> int {
      if (at > kBound) return -1;  // the test's own end, far past the bound
      return at < before.size() ? static_cast<unsigned char>(before[at++]) : (++at, '0');
    });
    ConfigLines lines;
    lines[0] = reader.ReadLine(kLongestKeptLine);
    lines[1] = reader.ReadLine(255);
    lines[2] = reader.ReadLine(kLongestKeptLine);
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_LE(at, before.size() + 2 * kLongestKeptLine + 1) << c.what << ": bytes read";
  }
}

}  // namespace
}  // namespace driver

#pragma once
// A fresh folder under the system's temporary folder, removed with all it holds at the end.

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
inline void WriteBytes(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}
/// The names in folder `dir`, without "." and "..", in order: a folder lists its names in no
/// order of its own, which may differ from one file system to the next.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace testing_support

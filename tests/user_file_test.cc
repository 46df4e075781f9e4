/*
 * Pins down how the user file is read and changed, from the bytes of one record up to whole passes
 * over a file on disk. The first tests work on a record in memory and on flag letters; the rest
 * write a file, bind and open it, then read, seek and rewrite records, and compare the bytes left
 * on disk with those expected. Where the system's own files cannot give the wanted behaviour, a
 * forwarding file between the user file and the system changes how much a read or write moves, or
 * notes the calls. Bind must come before Open, and a failed Open leaves nothing to read.
 */
#include "userfile/user_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "host/file.h"
#include "support/file_seam.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace userfile {
namespace {

using host::HostFile;
using testing_support::FixtureUser;
using testing_support::ReadBytes;
using testing_support::TempDir;
using testing_support::UserFileBytes;
using testing_support::WriteBytes;

// The balance is a signed 16-bit number, low byte first, at offsets 291 and 292. So 0x18, 0xFC is
// 0xFC18, or -1000; 500 is 0x01F4 and is stored as F4, 01; and -32768, the lowest value, is 00,
// 80. Two values with different high and low bytes catch a swap, and the negative ones catch a
// lost sign.
TEST(UserRecordTest, FieldsAtTheirOffsets) {
  UserRecord r;
  r.bytes[291] = 0x18;
  r.bytes[292] = 0xFC;
  EXPECT_EQ(r.FilePoints(), -1000);
  r.SetFilePoints(500);
  EXPECT_EQ(r.bytes[291], 0xF4);
  EXPECT_EQ(r.bytes[292], 0x01);
  r.SetFilePoints(-32768);
  EXPECT_EQ(r.bytes[291], 0x00);
  EXPECT_EQ(r.bytes[292], 0x80);

  // The name is a length byte followed by its characters, so the 'X' after the third one is
  // leftover and must not show. A length of 0 gives an empty name although the old characters are
  // still there.
  r.bytes[0] = 3;
  r.bytes[1] = 'A';
  r.bytes[2] = 'd';
  r.bytes[3] = 'a';
  r.bytes[4] = 'X';
  EXPECT_EQ(r.Name(), "Ada");
  r.bytes[0] = 0;
  EXPECT_EQ(r.Name(), "");

  // Flag n is the byte at 855 + n, so flag 1 is at 856 and flag 26 at 881. Any nonzero value tried
  // here counts as set, 255 as well as 1; a test for exactly 1 would miss Z.
  r.bytes[856] = 1;    // A
  r.bytes[881] = 255;  // Z
  EXPECT_TRUE(r.FlagSet(1));
  EXPECT_FALSE(r.FlagSet(2));
  EXPECT_TRUE(r.FlagSet(26));
}

// Zero stands for "no flag", which is why the letters count from 1. The characters '@', '[', '`'
// and '{' sit just outside the two letter ranges in ASCII and catch a bound that is off by one;
// "\x82" is a byte above ASCII, negative where char is signed.
TEST(FlagNumberOfTest, OneLetterOfEitherCase) {
  struct Case {
    std::string text;
    int number;
  } cases[] = {{"A", 1}, {"a", 1}, {"Z", 26}, {"z", 26}, {"m", 13}, {"", 0},  {"AB", 0},
               {"1", 0}, {" ", 0}, {"@", 0},  {"[", 0},  {"`", 0},  {"{", 0}, {"\x82", 0}};
  for (const Case& c : cases) EXPECT_EQ(FlagNumberOf(c.text), c.number) << '"' << c.text << '"';
}

// The user file at a path, opened over the system's files.
struct Opened {
  // The open's result is kept in code rather than checked here, so that each test can assert it
  // before it goes on.
  explicit Opened(const std::string& path) {
    file.Bind(path);
    code = file.Open();
  }
  // Must stay declared above file, which is built from it: members are initialised in the order of
  // their declaration. The name does not get in the way of host::IoResult below, as a name before
  // :: is looked up among namespaces and types, not variables.
  HostFile host;
  UserFile file{host};
  host::IoResult code = host::kOk;
};

// The user file over the system's files; each case has a file of its own.
class UserFileTest : public testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(UserFileTest, ReadsSeeksAndRewritesInPlace) {
  const std::string path = dir_.File("user.lst");
  const std::vector<FixtureUser> users = {{"one", 1, {}}, {"two", 2, {}}, {"three", 3, {}}};
  WriteBytes(path, UserFileBytes(users));
  Opened opened(path);
  ASSERT_EQ(opened.code, host::kOk);
  UserFile& file = opened.file;
  UserRecord r0, r1, again;
  // Starts as true so that the later check for false proves that ReadRecord sets it, rather than
  // leaving it untouched.
  bool ended = true;
  ASSERT_EQ(file.ReadRecord(r0, ended), host::kOk);
  ASSERT_EQ(file.ReadRecord(r1, ended), host::kOk);
  EXPECT_FALSE(ended);
  EXPECT_EQ(r1.Name(), "two");
  ASSERT_EQ(file.SeekRecord(1), host::kOk);
  ASSERT_EQ(file.ReadRecord(again, ended), host::kOk);
  EXPECT_EQ(again.bytes, r1.bytes) << "seek and read give the record again";
  // Rewrites the record just read, so the position is already behind it; the next read must give
  // record 2, "three", neither "two" again nor the end.
  ASSERT_EQ(file.RewriteRecord(1, testing_support::SetBalance(-7), again).result, host::kOk);
  EXPECT_EQ(again.FilePoints(), -7) << "the record rewritten is handed back";
  ASSERT_EQ(file.ReadRecord(r0, ended), host::kOk);
  EXPECT_FALSE(ended) << "after a rewrite the position is the next record";
  EXPECT_EQ(r0.Name(), "three");
  ASSERT_EQ(file.ReadRecord(r0, ended), host::kOk);
  EXPECT_TRUE(ended);
  ASSERT_EQ(file.Close(), host::kOk);
  auto want = UserFileBytes(users);
  // -7 is 0xFFF9 in 16 bits, so F9 goes to offset 291 of record 1 and FF to 292. The whole file is
  // compared, which also shows that no byte of the neighbouring records moved.
  want[testing_support::kRecordBytes + 291] = 0xF9;
  want[testing_support::kRecordBytes + 292] = 0xFF;
  EXPECT_EQ(ReadBytes(path), want);
}

// Reaching the end is not final: the second read reports it, and the third, after the file has
// grown by a record, must look at the file again and return "two".
TEST_F(UserFileTest, TheEndSeesRecordsAppendedMeanwhile) {
  const std::string path = dir_.File("user.lst");
  WriteBytes(path, UserFileBytes({{"one", 1, {}}}));
  Opened opened(path);
  ASSERT_EQ(opened.code, host::kOk);
  UserFile& file = opened.file;
  UserRecord r;
  bool ended = true;
  ASSERT_EQ(file.ReadRecord(r, ended), host::kOk);
  EXPECT_FALSE(ended);
  ASSERT_EQ(file.ReadRecord(r, ended), host::kOk);
  EXPECT_TRUE(ended);
  WriteBytes(path, UserFileBytes({{"one", 1, {}}, {"two", 2, {}}}));
  ASSERT_EQ(file.ReadRecord(r, ended), host::kOk);
  EXPECT_FALSE(ended);
  EXPECT_EQ(r.Name(), "two");
}

// A user file cut at any byte gives its whole records and then the partial-record code,
// and is never written to.
TEST_F(UserFileTest, AFileCutAtEveryPositionReadsItsWholeRecordsThenFails) {
  const std::string path = dir_.File("user.lst");
  const auto full = UserFileBytes({{"one", 1, {}}, {"two", 2, {}}, {"three", 3, {}}});
  // The bound is inclusive, so the uncut file is tried too, and size 0 gives an end with no record
  // at all. With records of 2389 bytes, a cut at 5000 gives 2 whole records and 222 bytes over,
  // hence the partial-record code; a cut at 4778 gives the same 2 records and a plain end.
  for (std::size_t size = 0; size <= full.size(); ++size) {
    for (const bool ahead : {false, true}) {
      const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(size));
      WriteBytes(path, cut);
      HostFile host;
      UserFile file(host);
      file.Bind(path);
      ASSERT_EQ(file.Open(), host::kOk);
      if (ahead) file.ReadAhead();
      std::size_t whole = 0;
      UserRecord r;
      host::IoResult code = host::kOk;
      // Stops at the end or at the first failure, whichever comes first, and a record counts only
      // when neither happened.
      for (bool ended = false; code == host::kOk && !ended;) {
        code = file.ReadRecord(r, ended);
        if (code == host::kOk && !ended) ++whole;
      }
      ASSERT_EQ(whole, size / testing_support::kRecordBytes) << size;
      ASSERT_EQ(code, size % testing_support::kRecordBytes == 0 ? host::kOk : host::kPartialRecord)
          << size;
      ASSERT_EQ(file.Close(), host::kOk);
      ASSERT_EQ(ReadBytes(path), cut) << size;
    }
  }
}

// Read a block at a time, the records come whole and in order across the blocks' ends, and
// records appended meanwhile are read too, as without reading ahead.
TEST_F(UserFileTest, ReadingAheadGivesEveryRecordAsItIs) {
  // The file begins with the first 200 of 300 users; the other 100 arrive while it is being read.
  const std::string path = dir_.File("user.lst");
  std::vector<testing_support::FixtureUser> users;
  for (int i = 0; i < 300; ++i) users.push_back({"user " + std::to_string(i), 0, {}});
  const auto all = UserFileBytes(users);
  const auto first = static_cast<long>(200 * testing_support::kRecordBytes);
  WriteBytes(path, std::vector<std::uint8_t>(all.begin(), all.begin() + first));
  // Reads that give odd amounts, as a file being written gives them, so that records stand
  // across the ends of what each read gave.
  struct OddReads final : testing_support::ForwardingFile {
    // Caps each read at an amount that changes from call to call: 1777 bytes first, up to 5662 at
    // the sixth, 1000 at the seventh, then round again. The first is already less than a record,
    // so record 0 has to be joined from two reads.
    host::IoResult Read(std::span<std::uint8_t> into, std::size_t& got) override {
      return file_.Read(into.first(std::min<std::size_t>(into.size(), 1000 + 777 * (++reads % 7))),
                        got);
    }
    int reads = 0;
  } host;
  UserFile file(host);
  file.Bind(path);
  ASSERT_EQ(file.Open(host::FileAccess::kRead), host::kOk);
  file.ReadAhead();
  UserRecord r;
  int n = 0;
  // The break comes before the increment, so n ends as the number of records read, and during the
  // loop it is the number expected in the name.
  for (bool ended = false;; ++n) {
    ASSERT_EQ(file.ReadRecord(r, ended), host::kOk) << n;
    if (ended) break;
    EXPECT_EQ(r.Name(), "user " + std::to_string(n));
    // Written while record 150 is in hand, well before the old end at 200. The first 200 records
    // keep their bytes, so whatever was read ahead is still right, and the reader must go on past
    // the old end.
    if (n == 150) WriteBytes(path, all);  // the board adds 100 users
  }
  EXPECT_EQ(n, 300);
  EXPECT_EQ(file.Close(), host::kOk);
}

// Each path must give its own code: a missing file is told apart from a missing folder, and
// whatever is not a writable regular file is refused as access denied.
TEST_F(UserFileTest, OpenFailures) {
  const std::string readonly = dir_.File("ro-user.lst");
  WriteBytes(readonly, UserFileBytes({{"one", 1, {{26, 1}}}}));
  // The superuser passes the system's permission check on a 0444 file, so the expected refusal
  // cannot rest on the system's open alone.
  ASSERT_EQ(chmod(readonly.c_str(), 0444), 0);
  ASSERT_EQ(mkdir(dir_.File("adir").c_str(), 0755), 0);
  // A socket, as a board's daemon may leave one where its files are.
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir_.File("sock.lst");
  // Strictly less, because copy() adds no terminating null: the last byte must stay one of the
  // zeros that address was initialised with. The bind below is what creates the socket in the
  // folder.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    const char* what;
    std::string path;
    host::IoCode code;
  } cases[] = {
      {"missing file", dir_.File("user.lst"), host::kFileNotFound},
      {"missing directory", dir_.File("nodir/user.lst"), host::kPathNotFound},
      {"read-only file, also for the superuser", readonly, host::kAccessDenied},
      {"a directory", dir_.File("adir"), host::kAccessDenied},
      {"a device that never ends", "/dev/zero", host::kAccessDenied},
      {"a device that is always empty", "/dev/null", host::kAccessDenied},
      {"a socket", socket_path, host::kAccessDenied},
  };
  for (const Case& c : cases) {
    HostFile host;
    UserFile file(host);
    file.Bind(c.path);
    EXPECT_EQ(file.Open(), c.code) << c.what;
    bool ended = false;
    EXPECT_EQ(file.ReadRecord(*std::make_unique<UserRecord>(), ended), host::kFileNotOpen)
        << c.what << ": a failed open leaves the file closed";
  }
  close(listener);
  HostFile host;
  UserFile unbound(host);
  EXPECT_EQ(unbound.Open(), host::kFileNotBound);
}

// Seeking to record 5 of a one-record file succeeds, and it is the next step that notices. A read
// there finds no bytes and reports the end; a rewrite needs a whole record to re-read, so it fails
// and leaves the file at its old length.
TEST_F(UserFileTest, SeekPastTheEndIsAllowed) {
  const std::string path = dir_.File("user.lst");
  WriteBytes(path, UserFileBytes({{"one", 1, {}}}));
  Opened opened(path);
  ASSERT_EQ(opened.code, host::kOk);
  UserFile& file = opened.file;
  EXPECT_EQ(file.SeekRecord(5), host::kOk);
  UserRecord r;
  bool ended = false;
  ASSERT_EQ(file.ReadRecord(r, ended), host::kOk);
  EXPECT_TRUE(ended) << "past the end nothing is read";
  EXPECT_EQ(file.RewriteRecord(5, testing_support::SetBalance(1), r).result, host::kPartialRecord)
      << "nor written";
  EXPECT_EQ(ReadBytes(path), UserFileBytes({{"one", 1, {}}}));
  EXPECT_EQ(file.Close(), host::kOk);
  EXPECT_EQ(file.Close(), host::kFileNotOpen) << "closing a closed file";
}

// The calls a rewrite makes on the file, in order, each with the offset it names; a write can
// be made to store only part of its bytes, as a disk at its size limit does.
class CallLog final : public testing_support::ForwardingFile {
 public:
  // With 0 no write is cut. The two faults are meant to be used together: the first write is cut,
  // then the write that undoes it fails. With undo_fails alone, the first write itself would fail.
  explicit CallLog(std::size_t first_write_stores = 0, bool undo_fails = false)
      : cut_at_(first_write_stores), undo_fails_(undo_fails) {}
  host::IoResult ReadAt(std::int64_t offset, std::span<std::uint8_t> into,
                        std::size_t& got) override {
    // Noted before the call is passed on, so a call that fails is in the list as well.
    calls_.push_back("ReadAt " + std::to_string(offset));
    return ForwardingFile::ReadAt(offset, into, got);
  }
  host::IoResult WriteAllAt(std::int64_t offset, std::string_view bytes,
                            std::size_t& stored) override {
    calls_.push_back("WriteAllAt " + std::to_string(offset) + " " + std::to_string(bytes.size()));
    if (cut_at_ > 0) {
      // exchange() clears the cut as it takes it, so only the first write is shortened. The part
      // is really stored in the file, and stored tells the caller how many bytes there are to take
      // back.
      const std::size_t part = std::exchange(cut_at_, 0);
      (void)ForwardingFile::WriteAllAt(offset, bytes.substr(0, part), stored);
      return host::kShortWrite;
    }
    if (std::exchange(undo_fails_, false)) {
      stored = 0;
      return host::kGeneralFailure;
    }
    return ForwardingFile::WriteAllAt(offset, bytes, stored);
  }
  host::IoResult Lock(std::int64_t offset, std::int64_t length) override {
    calls_.push_back("Lock " + std::to_string(offset) + " " + std::to_string(length));
    return ForwardingFile::Lock(offset, length);
  }
  void Unlock(std::int64_t offset, std::int64_t length) override {
    calls_.push_back("Unlock " + std::to_string(offset) + " " + std::to_string(length));
    ForwardingFile::Unlock(offset, length);
  }
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  std::size_t cut_at_;
  bool undo_fails_;
  std::vector<std::string> calls_;
};

// The record is locked before it is re-read and stays locked until the last write to it is
// done, the undo of a cut write included: a node that takes the lock in between would have
// its update overwritten.
TEST_F(UserFileTest, ARewriteHoldsTheRecordsLockFromTheReReadToTheLastWrite) {
  const std::string path = dir_.File("user.lst");
  // 0x1234 differs from 500, 0x01F4, in both bytes, so a half-written balance can be told from the
  // old and the new one.
  const std::vector<FixtureUser> users = {{"one", 1, {}}, {"two", 0x1234, {}}};
  const std::string at = std::to_string(testing_support::kRecordBytes);
  // Record 1 starts one record length into the file and is 2389 bytes long; the lock, the write
  // and the unlock must all name this same range.
  const std::string whole = at + " 2389";
  struct Case {
    const char* what;
    std::size_t first_write_stores;  // 0: the write stores everything
    bool undo_fails;
    host::IoCode code;
    std::vector<std::string> calls;
  } cases[] = {
      {"a plain write",
       0,
       false,
       host::kOk,
       {"Lock " + whole, "ReadAt " + at, "WriteAllAt " + whole, "Unlock " + whole}},
      {"a write cut inside the balance, and its undo",
       292,
       false,
       host::kShortWrite,
       {"Lock " + whole, "ReadAt " + at, "WriteAllAt " + whole, "WriteAllAt " + at + " 292",
        "Unlock " + whole}},
      {"a write cut inside the balance, and an undo that fails",
       292,
       true,
       host::kGeneralFailure,
       {"Lock " + whole, "ReadAt " + at, "WriteAllAt " + whole, "WriteAllAt " + at + " 292",
        "Unlock " + whole}},
  };
  for (const Case& c : cases) {
    WriteBytes(path, UserFileBytes(users));
    CallLog log(c.first_write_stores, c.undo_fails);
    UserFile file(log);
    file.Bind(path);
    ASSERT_EQ(file.Open(), host::kOk);
    UserRecord record;
    // A cut at 292 stores offsets 0 to 291, so the balance has its new low byte F4 and its old
    // high byte 12: 0x12F4, or 4852, neither 4660 nor 500. The undo writes back just those 292
    // bytes. If that fails too, its code replaces the short write's, and undo_failed says that the
    // record is left mixed.
    const userfile::RewriteOutcome outcome =
        file.RewriteRecord(1, testing_support::SetBalance(500), record);
    EXPECT_EQ(outcome.result, c.code) << c.what;
    EXPECT_EQ(outcome.undo_failed, c.undo_fails) << c.what;
    EXPECT_EQ(log.calls(), c.calls) << c.what;
    // Starts from the old file, which is already the right result for a cut write that was undone;
    // only the other two cases change it.
    auto want = UserFileBytes(users);
    if (c.code == host::kOk) testing_support::PutPoints(want, testing_support::kRecordBytes, 500);
    // The undo failed: the first 292 bytes stayed, the balance's new low byte among them.
    if (c.undo_fails) want[testing_support::kRecordBytes + 291] = 500 & 0xFF;
    EXPECT_EQ(ReadBytes(path), want) << c.what;
    ASSERT_EQ(file.Close(), host::kOk);
  }
}

// The board cuts the file inside a record after the pass first read it: the re-read finds
// only part of the record, and the rewrite refuses to write a stale whole record past the
// file's new end.
TEST_F(UserFileTest, ARecordCutShortBeforeItsRewriteIsNotWritten) {
  const std::string path = dir_.File("user.lst");
  WriteBytes(path, UserFileBytes({{"one", 1, {}}, {"two", 2, {{26, 1}}}}));
  Opened opened(path);
  ASSERT_EQ(opened.code, host::kOk);
  UserFile& file = opened.file;
  UserRecord record;
  bool ended = true;
  ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
  ASSERT_EQ(file.ReadRecord(record, ended), host::kOk);
  // Leaves record 0 whole and 1000 of the 2389 bytes of record 1, a size of 3389. The balance at
  // 291 is still inside the file, so a rewrite that checked only for those two bytes would go
  // ahead.
  const auto cut_at = static_cast<off_t>(testing_support::kRecordBytes + 1000);
  ASSERT_EQ(truncate(path.c_str(), cut_at), 0);
  EXPECT_EQ(file.RewriteRecord(1, testing_support::SetBalance(500), record).result,
            host::kPartialRecord);
  struct stat facts {};
  ASSERT_EQ(stat(path.c_str(), &facts), 0);
  EXPECT_EQ(facts.st_size, cut_at) << "the file was not extended";
  ASSERT_EQ(file.Close(), host::kOk);
}

}  // namespace
}  // namespace userfile

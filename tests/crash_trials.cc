// Crash trials: passes over a user file of a few hundred records, each ended at a random
// moment by SIGKILL, SIGINT, SIGTERM, SIGHUP or a typed Ctrl-C. After each, every record must
// be as before, or as before with its balance set (flagged records only); the rewritten ones
// must be the first flagged records, with no gap; the file keeps its size and inode and
// nothing else is made beside it; after a break the exit status is 255 and the terminal has
// the modes it had before. Each pass keeps a journal: every record it changed must be in the
// journal, and the undo must give back the file as it was before the pass, byte for byte.
//   crash_trials [TRIALS [RECORDS [PARALLEL]]]

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/board.h"
#include "support/pty_session.h"
#include "support/texts.h"

namespace {

using testing_support::kZ;

using testing_support::Board;
using testing_support::FixtureUser;
using testing_support::kRecordBytes;
using testing_support::PtySession;

constexpr std::int16_t kPoints = 4242;

struct Tally {
  std::mutex lock;
  int trials = 0;
  int failures = 0;
  int by_way[5] = {};
  int finished_first = 0;  // the pass was over before the trial ended it
  long records_rewritten = 0;
};

const char* const kWays[5] = {"SIGKILL", "SIGINT", "SIGTERM", "SIGHUP", "Ctrl-C"};
// How each way ends the trial: a signal, or 0 for Ctrl-C typed at the terminal.
const int kSignals[5] = {SIGKILL, SIGINT, SIGTERM, SIGHUP, 0};

std::vector<FixtureUser> Users(int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser u{"trial user " + std::to_string(i), static_cast<std::int16_t>(i * 7), {}};
    if (i % 3 != 1) u.flags = {{kZ, static_cast<std::uint8_t>(1 + i % 200)}};
    users.push_back(u);
  }
  return users;
}

// What is wrong with the journal `journal` of a trial's pass and its undo, or "" when all
// holds: each record the pass changed is journaled, and the undo gives the file back.
std::string CheckJournal(const Board& board, const std::string& journal) {
  const auto before = board.Original();
  const auto after = board.UserFile();
  const auto bytes = testing_support::ReadBytes(journal);
  const bool made = access(journal.c_str(), F_OK) == 0;
  if (!made) return after == before ? "" : "records changed, and no journal was made";
  std::vector<long> journaled;
  std::istringstream lines(std::string(bytes.begin(), bytes.end()));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("record ")) journaled.push_back(std::atol(line.c_str() + 7));
  }
  for (std::size_t r = 0; r * kRecordBytes < after.size(); ++r) {
    const auto at = static_cast<long>(r * kRecordBytes);
    const bool changed =
        !std::equal(after.begin() + at, after.begin() + at + kRecordBytes, before.begin() + at);
    if (changed &&
        std::find(journaled.begin(), journaled.end(), static_cast<long>(r)) == journaled.end()) {
      return "record " + std::to_string(r) + " changed but is not in the journal";
    }
  }
  const auto undo = testing_support::RunHeadless({"--undo", journal}, board.path());
  if (undo.status != 0)
    return "the undo ended with " + std::to_string(undo.status) + ": " + undo.err;
  if (board.UserFile() != before) return "the undo did not give back the file as it was";
  return "";
}

// What is wrong after one trial, or "" when all holds.
std::string Check(const Board& board, const std::vector<FixtureUser>& users, int way,
                  const testing_support::RunResult& result, const PtySession& s, ino_t inode,
                  long& rewritten) {
  const auto after = board.UserFile();
  const auto before = board.Original();
  const auto all = board.AfterPass(kZ, kPoints);
  if (after.size() != before.size()) return "the file changed its size";
  struct stat st {};
  if (stat(board.UserFilePath().c_str(), &st) != 0 || st.st_ino != inode) {
    return "the file was replaced";
  }
  if (testing_support::ListDir(board.path()) != std::vector<std::string>{"user.lst"}) {
    return "something was made beside the user file";
  }
  bool seen_old_flagged = false;
  rewritten = 0;
  for (std::size_t r = 0; r < users.size(); ++r) {
    const auto begin = after.begin() + static_cast<long>(r * kRecordBytes);
    const std::vector<std::uint8_t> got(begin, begin + static_cast<long>(kRecordBytes));
    const std::vector<std::uint8_t> old(before.begin() + static_cast<long>(r * kRecordBytes),
                                        before.begin() + static_cast<long>((r + 1) * kRecordBytes));
    const std::vector<std::uint8_t> now(all.begin() + static_cast<long>(r * kRecordBytes),
                                        all.begin() + static_cast<long>((r + 1) * kRecordBytes));
    const bool flagged = old != now;
    if (got == old) {
      if (flagged) seen_old_flagged = true;
      continue;
    }
    if (got != now) return "record " + std::to_string(r) + " is neither old nor new";
    if (seen_old_flagged) return "record " + std::to_string(r) + " rewritten after a gap";
    ++rewritten;
  }
  if (way != 0 && result.status != 0) {
    if (result.status != 255) return "a break ended with " + std::to_string(result.status);
    if (!s.ModesAsAtStart()) return "the terminal's modes were not given back";
  }
  if (way == 0 && result.status != 1000 + SIGKILL && result.status != 0) {
    return "SIGKILL ended with " + std::to_string(result.status);
  }
  return "";
}

void RunTrials(int first, int count, int records, Tally& tally) {
  std::mt19937 rng(static_cast<unsigned>(20261223 + first));
  const auto users = Users(records);
  for (int t = first; t < first + count; ++t) {
    Board board(users);
    struct stat st {};
    stat(board.UserFilePath().c_str(), &st);
    const int way = static_cast<int>(rng() % 5);
    // Any moment of the pass, a little past its end included.
    const int at_ms = static_cast<int>(rng() % static_cast<unsigned>(records * 11 + 1));
    // The journal stands in a folder of its own: nothing may be made beside the user file.
    const testing_support::TempDir journals;
    const std::string journal = journals.File("pass.jnl");
    PtySession s({"--journal", journal, board.DataPath(), "Z", std::to_string(kPoints)},
                 board.path());
    s.ReadFor(at_ms);
    if (kSignals[way] == 0) {
      s.Send("\x03");
    } else {
      s.Signal(kSignals[way]);
    }
    const auto result = s.WaitExit(20000);
    long rewritten = 0;
    std::string fault = Check(board, users, way, result, s, st.st_ino, rewritten);
    if (fault.empty()) fault = CheckJournal(board, journal);
    std::lock_guard<std::mutex> hold(tally.lock);
    ++tally.trials;
    ++tally.by_way[way];
    tally.records_rewritten += rewritten;
    if (result.status == 0) ++tally.finished_first;
    if (!fault.empty()) {
      ++tally.failures;
      std::printf("trial %d (%s at %d ms): %s\n", t, kWays[way], at_ms, fault.c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::atoi(argv[1]) : 500;
  const int records = argc > 2 ? std::atoi(argv[2]) : 300;
  const int parallel = argc > 3 ? std::atoi(argv[3]) : 8;
  signal(SIGPIPE, SIG_IGN);
  Tally tally;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int w = 0; w < parallel; ++w) {
    const int first = trials * w / parallel;
    const int count = trials * (w + 1) / parallel - first;
    workers.emplace_back(RunTrials, first, count, records, std::ref(tally));
  }
  for (std::thread& w : workers) w.join();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d trials over %d records in %.0f s:", tally.trials, records, took);
  for (int w = 0; w < 5; ++w) std::printf(" %s %d,", kWays[w], tally.by_way[w]);
  std::printf(" %d ended after the pass was done, %ld records rewritten in all\n",
              tally.finished_first, tally.records_rewritten);
  std::printf("%d passed, %d failed\n", tally.trials - tally.failures, tally.failures);
  return tally.failures == 0 && tally.trials == trials ? 0 : 1;
}

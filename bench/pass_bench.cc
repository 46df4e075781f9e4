// The pass side by side with its floor, in one run, on pseudo-terminals: a C loop that per
// record reads 2389 bytes, writes 60 bytes to the terminal and sleeps 10 ms, against the real
// talquil over generated user files. Per-record figures come from a 1000-record pass less a
// 10-record pass, medians of 3. Then figures that do not move from run to run (system calls
// per record, counted by strace, and user-space instructions per record, counted by
// callgrind, each a 300-record pass less a 10-record pass), the bytes sent against a plain
// ncurses program that draws the same panel, start-up against a C hello world, a terminal
// drained at 2,000 bytes/s, and a 1000x1000 terminal against an 80x25 one.
//   pass_bench [RUNS]          the whole table
//   pass_bench 1 bytes         only the bytes per record, for working on the renderer
//   pass_bench 1 progress      only what the progress row of a long pass costs in bytes
//   pass_bench 1 journal       what a journal costs in system calls, and a preview's time
//   pass_bench 1 counts        only the system calls and instructions per record
//   pass_bench 3 answers       a pass on a terminal that answers nothing against one that answers

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/emulator.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::Emulator;
using testing_support::FixtureUser;

struct Run {
  double wall_s = 0;   // from start to exit
  double shown_s = 0;  // from start to the terminal having read everything
  double cpu_s = 0;    // user and system time of the program
  double bytes = 0;    // sent to the terminal
  double max_rss_kib = 0;
  int status = -1;
};

// The high-water mark of process `pid`'s resident memory, or 0 once it is gone.
double PeakKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  }
  return 0;
}

// What a dark terminal answers to the question of its background and to the device attributes.
constexpr char kDarkAnswers[] = "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62;22c";

// Runs `argv` in `cwd` on a `columns` by `rows` pseudo-terminal that is read as fast as it
// comes, or at `bytes_per_s`, into `emulator` when one is given. The terminal answers nothing
// unless `answering`: then it answers the question of its background as a dark one does, as
// soon as it has read it.
Run RunOnTerminal(const std::vector<std::string>& argv, const std::string& cwd, int columns,
                  int rows, int bytes_per_s = 0, Emulator* emulator = nullptr,
                  bool answering = false) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) std::abort();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    login_tty(slave);
    if (chdir(cwd.c_str()) != 0) _exit(120);
    setenv("TERM", "xterm", 1);
    setenv("LANG", "C.UTF-8", 1);
    execv(args[0], args.data());
    _exit(121);
  }
  close(slave);
  Run run;
  bool exited = false;
  std::string asked;  // what the terminal read until it saw the question
  std::vector<char> buffer(1 << 16);
  for (;;) {
    std::size_t most = buffer.size();
    if (bytes_per_s > 0) most = static_cast<std::size_t>(std::max(1, bytes_per_s / 100));
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 10);
    const ssize_t n = read(master, buffer.data(), most);
    if (n > 0) {
      run.bytes += static_cast<double>(n);
      if (emulator) emulator->Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      if (answering) {
        asked.append(buffer.data(), static_cast<std::size_t>(n));
        if (asked.find("\x1b[c") != std::string::npos) {
          answering = false;
          if (write(master, kDarkAnswers, sizeof kDarkAnswers - 1) < 0) std::abort();
        }
      }
    }
    if (!exited) {
      // The peak of the program's own memory, after it started: what wait4 tells would count
      // the copy of this process before the program replaced it.
      if (Clock::now() - start > std::chrono::milliseconds(50)) {
        run.max_rss_kib = std::max(run.max_rss_kib, PeakKib(pid));
      }
      int raw = 0;
      rusage usage{};
      if (wait4(pid, &raw, WNOHANG, &usage) == pid) {
        exited = true;
        run.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
        run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      }
    }
    if (n <= 0 && exited && !(n < 0 && errno == EAGAIN)) break;  // everything was read
    if (bytes_per_s > 0) usleep(10000);
  }
  run.shown_s = std::chrono::duration<double>(Clock::now() - start).count();
  close(master);
  return run;
}

// The boards the passes run over.
enum class BoardKind {
  kNumbered,    // "user number N", balances 0 to 899, every third user with flag Z
  kVaried,      // names of 6 to 16 letters, balances -100 to 32000, 30 % with flag Z, at random
  kAllFlagged,  // as the numbered board, every user with flag Z
};

// A fresh user file of `count` made-up users in `dir`. The varied board's randomness is a
// fixed sequence, so every run measures the same board.
void WriteUsers(const testing_support::TempDir& dir, int count,
                BoardKind kind = BoardKind::kNumbered) {
  std::vector<FixtureUser> users;
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int i = 0; i < count; ++i) {
    FixtureUser u;
    if (kind != BoardKind::kVaried) {
      u = {"user number " + std::to_string(i), static_cast<std::int16_t>(i % 900), {}};
      if (i % 3 == 0 || kind == BoardKind::kAllFlagged) u.flags = {{26, 1}};
    } else {
      const std::uint32_t length = 6 + next(11);
      for (std::uint32_t c = 0; c < length; ++c) {
        u.name += static_cast<char>(c == 0 ? 'A' + next(26) : 'a' + next(26));
      }
      u.points = static_cast<std::int16_t>(static_cast<int>(next(32101)) - 100);
      if (next(100) < 30) u.flags = {{26, 1}};
    }
    users.push_back(u);
  }
  testing_support::WriteBytes(dir.File("user.lst"), testing_support::UserFileBytes(users));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The programs a pass is measured by.
enum class Program { kFloorLoop, kTalquil, kNcursesPeer };

std::vector<std::string> PassArgv(Program program, const testing_support::TempDir& dir,
                                  const std::string& flag,
                                  const std::vector<std::string>& options = {}) {
  switch (program) {
    case Program::kFloorLoop:
      return {FLOOR_LOOP_PATH, dir.File("user.lst")};
    case Program::kNcursesPeer:
      return {NCURSES_PEER_PATH, dir.File("user.lst")};
    case Program::kTalquil:
      break;
  }
  std::vector<std::string> argv = {testing_support::TalquilPath()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {dir.path() + "/", flag, "500"});
  return argv;
}

struct Pass {
  double wall_ratio;   // wall time of the long pass over N x 10 ms
  double cpu_us;       // CPU per record
  double bytes;        // bytes to the terminal per record
  double max_rss_kib;  // of the long pass
};

// Medians over `runs` of a long and a short pass by `program` (talquil, or the floor loop).
Pass MeasurePass(Program program, int runs, int columns = 80, int rows = 25, int records = 1000,
                 const std::string& flag = "Z", BoardKind kind = BoardKind::kNumbered) {
  constexpr int kShort = 10;
  std::vector<double> wall, cpu, bytes, rss;
  for (int r = 0; r < runs; ++r) {
    Run of[2];
    for (int k = 0; k < 2; ++k) {
      const int count = k == 0 ? kShort : records;
      testing_support::TempDir dir;
      WriteUsers(dir, count, kind);
      of[k] = RunOnTerminal(PassArgv(program, dir, flag), dir.path(), columns, rows);
      if (of[k].status != 0) std::fprintf(stderr, "a pass failed: %d\n", of[k].status);
    }
    const double n = records - kShort;
    wall.push_back(of[1].wall_s / (records * 0.010));
    cpu.push_back((of[1].cpu_s - of[0].cpu_s) / n * 1e6);
    bytes.push_back((of[1].bytes - of[0].bytes) / n);
    rss.push_back(of[1].max_rss_kib);
  }
  return {Median(wall), Median(cpu), Median(bytes), Median(rss)};
}

// The CPU per record of talquil (flag `flag`, numbered board) over the floor loop's, a round
// at a time: each round measures both, one right after the other, so that the machine's
// drift over minutes (a shared host's CPU time for the same loop can move by a factor of
// several) falls on both alike. The median of the rounds' ratios.
double PairedCpuRatio(int rounds, const std::string& flag) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    const Pass floor = MeasurePass(Program::kFloorLoop, 1);
    const Pass talquil = MeasurePass(Program::kTalquil, 1, 80, 25, 1000, flag);
    if (floor.cpu_us > 0) ratios.push_back(talquil.cpu_us / floor.cpu_us);
  }
  return ratios.empty() ? 0 : Median(ratios);
}

// What the text file `path` holds.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// System calls (strace -c) and user-space instructions (callgrind) per record of a pass by
// `program`: a 300-record pass less a 10-record pass, each count the same from run to run.
// -1 where the tool is missing.
struct Counts {
  double syscalls = -1;
  double instructions = -1;
};

Counts CountPerRecord(Program program, BoardKind kind, const std::string& flag = "Z",
                      bool journal = false) {
  constexpr int kShort = 10;
  constexpr int kLong = 300;
  double syscalls[2] = {-1, -1};
  double instructions[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) {
    testing_support::TempDir dir;
    WriteUsers(dir, k == 0 ? kShort : kLong, kind);
    // Each run keeps a journal of its own: a journal is never overwritten.
    const auto with = [&dir, journal](const std::string& name) {
      return journal ? std::vector<std::string>{"--journal", dir.File(name)}
                     : std::vector<std::string>{};
    };
    const std::vector<std::string> pass = PassArgv(program, dir, flag, with("traced.jnl"));
    std::vector<std::string> traced = {"/usr/bin/strace", "-f", "-c", "-o", dir.File("calls")};
    traced.insert(traced.end(), pass.begin(), pass.end());
    if (access(traced[0].c_str(), X_OK) == 0) {
      RunOnTerminal(traced, dir.path(), 80, 25);
      // The last line: "100.00  seconds  usecs/call  calls  [errors]  total".
      const std::string text = FileText(dir.File("calls"));
      const std::size_t total = text.rfind("total");
      const std::size_t line = text.rfind('\n', total == std::string::npos ? 0 : total);
      double fields[4] = {};
      if (total != std::string::npos && line != std::string::npos &&
          std::sscanf(text.c_str() + line, "%lf %lf %lf %lf", &fields[0], &fields[1], &fields[2],
                      &fields[3]) == 4) {
        syscalls[k] = fields[3];
      }
    }
    std::vector<std::string> counted = {"/usr/bin/valgrind", "--tool=callgrind",
                                        "--callgrind-out-file=/dev/null",
                                        "--log-file=" + dir.File("instructions")};
    const std::vector<std::string> counted_pass = PassArgv(program, dir, flag, with("counted.jnl"));
    counted.insert(counted.end(), counted_pass.begin(), counted_pass.end());
    if (access(counted[0].c_str(), X_OK) == 0) {
      RunOnTerminal(counted, dir.path(), 80, 25);
      const std::string text = FileText(dir.File("instructions"));
      const std::size_t at = text.find("Collected : ");
      if (at != std::string::npos) instructions[k] = std::atof(text.c_str() + at + 12);
    }
  }
  Counts counts;
  if (syscalls[0] >= 0 && syscalls[1] >= 0) {
    counts.syscalls = (syscalls[1] - syscalls[0]) / (kLong - kShort);
  }
  if (instructions[0] >= 0 && instructions[1] >= 0) {
    counts.instructions = (instructions[1] - instructions[0]) / (kLong - kShort);
  }
  return counts;
}

// Median wall time of `runs` starts of `argv` in an empty folder, on an 80x25 terminal.
double MeasureStart(const std::vector<std::string>& argv, int runs) {
  std::vector<double> ms;
  for (int r = 0; r < runs; ++r) {
    testing_support::TempDir dir;
    ms.push_back(RunOnTerminal(argv, dir.path(), 80, 25).wall_s * 1000);
  }
  return Median(ms);
}

const char* Met(bool met) {
  return met ? "met" : "NOT MET";
}

// Median wall time of a pass of `records` on a terminal that answers nothing and on one that
// answers, in milliseconds, the two measured one right after the other in each round.
std::pair<double, double> SilentAndAnswering(int records, int runs) {
  std::vector<double> silent;
  std::vector<double> answering;
  for (int r = 0; r < runs; ++r) {
    testing_support::TempDir dir;
    WriteUsers(dir, records);
    const std::vector<std::string> argv = PassArgv(Program::kTalquil, dir, "Z");
    silent.push_back(RunOnTerminal(argv, dir.path(), 80, 25).wall_s * 1000);
    answering.push_back(RunOnTerminal(argv, dir.path(), 80, 25, 0, nullptr, true).wall_s * 1000);
  }
  return {Median(silent), Median(answering)};
}

}  // namespace

// What a terminal that answers nothing costs a pass against one that answers at once: a pass
// longer than the question's deadline never waits; a shorter one waits at its end until then,
// so that no late answer is left for the shell.
void PrintSilentTerminal(int runs) {
  const auto [silent, answering] = SilentAndAnswering(100, runs);
  std::printf(
      "| a 100-record pass, terminal answering nothing / answering | %.1f ms / %.1f ms (%+.1f ms) "
      "| at most 50 ms more | %s |\n",
      silent, answering, silent - answering, Met(silent - answering <= 50));
  const auto [short_silent, short_answering] = SilentAndAnswering(10, runs);
  std::printf(
      "| a 10-record pass, terminal answering nothing / answering | %.1f ms / %.1f ms (%+.1f ms) "
      "| waits until the question's deadline (500 ms) | |\n",
      short_silent, short_answering, short_silent - short_answering);
}

// The bytes a long pass's progress row costs: a 5,000-record pass on the varied board on a
// terminal of 25 rows, which shows the row, against the same on one of 15, which does not.
void PrintProgressRowBytes() {
  const Pass with_row = MeasurePass(Program::kTalquil, 1, 80, 25, 5000, "Z", BoardKind::kVaried);
  const Pass without = MeasurePass(Program::kTalquil, 1, 80, 15, 5000, "Z", BoardKind::kVaried);
  const double more = (with_row.bytes / without.bytes - 1) * 100;
  std::printf(
      "| bytes per record, 5,000-record varied board, with the progress row / without | | "
      "%.2f / %.2f (%+.1f %%) | within 2 %% | %s |\n",
      with_row.bytes, without.bytes, more, Met(more <= 2));
}

// What a journal costs a pass in system calls, and a preview of a 50,000-record board against
// reading the same file with cat, side by side in one run (medians of 5).
void PrintJournalAndPreview() {
  const Counts plain = CountPerRecord(Program::kTalquil, BoardKind::kAllFlagged);
  const Counts kept = CountPerRecord(Program::kTalquil, BoardKind::kAllFlagged, "Z", true);
  std::printf(
      "| system calls per record, every record rewritten, without / with --journal | %.2f / "
      "%.2f | at most 1 more | %s |\n",
      plain.syscalls, kept.syscalls,
      Met(plain.syscalls >= 0 && kept.syscalls <= plain.syscalls + 1.01));
  testing_support::TempDir dir;
  WriteUsers(dir, 50000);
  std::vector<double> cat_ms;
  std::vector<double> preview_ms;
  for (int round = 0; round < 5; ++round) {
    const auto timed = [&dir](const std::string& command) {
      const auto start = Clock::now();
      if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
      return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    cat_ms.push_back(timed("cat " + dir.File("user.lst") + " >/dev/null"));
    preview_ms.push_back(timed(testing_support::TalquilPath() + " --dry-run " + dir.path() +
                               "/ Z 500 >/dev/null </dev/null"));
  }
  const double cat = Median(cat_ms);
  const double preview = Median(preview_ms);
  std::printf(
      "| a preview of 50,000 records / cat of the same file | %.1f ms / %.1f ms (%.2f x) | at "
      "most 3 x | %s |\n",
      preview, cat, preview / cat, Met(preview <= 3 * cat));
}

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  const bool have_peer = std::string(NCURSES_PEER_PATH).size() > 0;
  if (argc > 2 && std::string(argv[2]) == "bytes") {
    // Only the bytes per record, on both boards: for working on the renderer.
    const Pass numbered = MeasurePass(Program::kTalquil, 1, 80, 25, 200);
    const Pass varied = MeasurePass(Program::kTalquil, 1, 80, 25, 200, "Z", BoardKind::kVaried);
    std::printf("bytes per record: numbered board %.1f, varied board %.1f\n", numbered.bytes,
                varied.bytes);
    if (have_peer) {
      const Pass peer = MeasurePass(Program::kNcursesPeer, 1, 80, 25, 200, "Z", BoardKind::kVaried);
      std::printf("the ncurses peer on the varied board: %.1f\n", peer.bytes);
    }
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "journal") {
    PrintJournalAndPreview();
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "answers") {
    PrintSilentTerminal(runs);
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "progress") {
    PrintProgressRowBytes();
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "counts") {
    // Only the figures that do not move from run to run, for comparing two builds.
    const Counts none = CountPerRecord(Program::kTalquil, BoardKind::kNumbered, "Q");
    const Counts all = CountPerRecord(Program::kTalquil, BoardKind::kAllFlagged);
    std::printf(
        "per record, no record / every record rewritten: %.2f / %.2f system calls, "
        "%.0f / %.0f user-space instructions\n",
        none.syscalls, all.syscalls, none.instructions, all.instructions);
    return 0;
  }
  std::printf("pass_bench: %d runs each, 1000-record passes less 10-record passes\n\n", runs);

  const Pass floor = MeasurePass(Program::kFloorLoop, runs);
  const Pass talquil = MeasurePass(Program::kTalquil, runs);
  // Flag Q is nobody's: no record is rewritten, as the floor loop rewrites none.
  const Pass reading = MeasurePass(Program::kTalquil, runs, 80, 25, 1000, "Q");
  const Pass varied = MeasurePass(Program::kTalquil, runs, 80, 25, 1000, "Z", BoardKind::kVaried);
  const Pass peer =
      have_peer ? MeasurePass(Program::kNcursesPeer, runs, 80, 25, 1000, "Z", BoardKind::kVaried)
                : Pass{};
  const double paired_none = PairedCpuRatio(runs, "Q");
  const double paired_third = PairedCpuRatio(runs, "Z");
  const Counts floor_counts = CountPerRecord(Program::kFloorLoop, BoardKind::kNumbered);
  const Counts none_counts = CountPerRecord(Program::kTalquil, BoardKind::kNumbered, "Q");
  const Counts all_counts = CountPerRecord(Program::kTalquil, BoardKind::kAllFlagged);
  const double hello_ms = MeasureStart({HELLO_PATH}, 21);
  const double usage_ms = MeasureStart({testing_support::TalquilPath()}, 21);

  std::printf("| figure | floor loop | talquil | goal | |\n|---|---|---|---|---|\n");
  std::printf("| wall time / (N x 10 ms) | %.4f | %.4f | <= 1.003 | %s |\n", floor.wall_ratio,
              talquil.wall_ratio, Met(talquil.wall_ratio <= 1.003));
  std::printf("| CPU per record | %.1f us | %.1f us | <= 1.2 x the floor loop (%.1f us) | %s |\n",
              floor.cpu_us, talquil.cpu_us, 1.2 * floor.cpu_us,
              Met(talquil.cpu_us <= 1.2 * floor.cpu_us));
  std::printf(
      "| CPU per record, no record rewritten | %.1f us | %.1f us | <= 1.2 x the floor loop | "
      "%s |\n",
      floor.cpu_us, reading.cpu_us, Met(reading.cpu_us <= 1.2 * floor.cpu_us));
  std::printf(
      "| CPU per record over the floor loop's, paired rounds: no record / every third rewritten "
      "| 1 | %.2f x / %.2f x | <= 1.2 x | %s |\n",
      paired_none, paired_third, Met(paired_none <= 1.2 && paired_third <= 1.2));
  std::printf("| bytes to the terminal per record, numbered board | %.1f | %.1f | | |\n",
              floor.bytes, talquil.bytes);
  if (have_peer) {
    std::printf(
        "| bytes per record, varied board | ncurses peer: %.1f | %.1f (%.2f x the peer) | <= 47 "
        "and <= 0.6 x the peer | %s |\n",
        peer.bytes, varied.bytes, varied.bytes / peer.bytes,
        Met(varied.bytes <= 47 && varied.bytes <= 0.6 * peer.bytes));
  } else {
    std::printf(
        "| bytes per record, varied board | (no ncurses peer built) | %.1f | <= 47 | %s |\n",
        varied.bytes, Met(varied.bytes <= 47));
    PrintProgressRowBytes();
  }
  std::printf(
      "| system calls per record, no record rewritten | %.2f | %.2f | no more than the floor "
      "loop | %s |\n",
      floor_counts.syscalls, none_counts.syscalls,
      Met(none_counts.syscalls >= 0 && none_counts.syscalls <= floor_counts.syscalls + 0.01));
  std::printf(
      "| system calls per record, every record rewritten | %.2f | %.2f | at most 4 more (the "
      "record lock's 2 among them) | %s |\n",
      floor_counts.syscalls, all_counts.syscalls,
      Met(all_counts.syscalls >= 0 && all_counts.syscalls <= floor_counts.syscalls + 4.01));
  std::printf(
      "| user-space instructions per record, no record / every record rewritten | %.0f | %.0f / "
      "%.0f | | |\n",
      floor_counts.instructions, none_counts.instructions, all_counts.instructions);
  std::printf(
      "| start-up to the usage screen | C hello world: %.2f ms | %.2f ms | <= 1.2 x (%.2f ms) "
      "| %s |\n",
      hello_ms, usage_ms, 1.2 * hello_ms, Met(usage_ms <= 1.2 * hello_ms));
  std::printf("| peak resident memory | %.0f KiB | %.0f KiB | <= 1.85 MiB (1894 KiB) | %s |\n",
              floor.max_rss_kib, talquil.max_rss_kib, Met(talquil.max_rss_kib <= 1894));
  PrintSilentTerminal(runs);

  // A slow line: 500 records on a terminal that reads 2,000 bytes a second.
  {
    testing_support::TempDir dir;
    WriteUsers(dir, 500);
    Emulator screen(80, 25);
    const Run slow = RunOnTerminal({testing_support::TalquilPath(), dir.path() + "/", "Z", "500"},
                                   dir.path(), 80, 25, 2000, &screen);
    const bool exact = screen.Text(28, 10, 16) == "user number 499 " &&
                       screen.Text(28, 11, 3) == "No " && screen.Text(28, 12, 4) == "499 " &&
                       screen.Text(28, 13, 4) == "499 " && screen.cursor_row() == 14;
    std::printf("\nA terminal drained at 2,000 bytes/s, 500 records:\n");
    std::printf("| wall time | %.2f s (%.3f x 5 s) | goal <= 1.05 x 5 s | %s |\n", slow.wall_s,
                slow.wall_s / 5, Met(slow.wall_s <= 5.25));
    std::printf("| final screen | %s, fully shown %.1f s after the start, %.0f bytes sent |\n",
                exact ? "exact" : "WRONG", slow.shown_s, slow.bytes);
  }
  // A huge terminal against the standard one.
  {
    const Pass standard = MeasurePass(Program::kTalquil, runs, 80, 25, 300);
    const Pass huge = MeasurePass(Program::kTalquil, runs, 1000, 1000, 300);
    std::printf("\nCPU per record by terminal size, 300-record passes less 10-record passes:\n");
    std::printf("| 80x25 | %.1f us | 1000x1000 | %.1f us | ratio %.2f | goal <= 1.5 | %s |\n",
                standard.cpu_us, huge.cpu_us, huge.cpu_us / standard.cpu_us,
                Met(huge.cpu_us <= 1.5 * standard.cpu_us));
  }
  return 0;
}

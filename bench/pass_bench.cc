// The pass side by side with its floor, in one run, on pseudo-terminals: a C loop that per
// record reads 2389 bytes, writes 60 bytes to the terminal and sleeps 10 ms, against the real
// talquil over generated user files. Per-record figures come from a 1000-record pass less a
// 10-record pass, medians of 3. Then start-up against a C hello world, a terminal drained at
// 2,000 bytes/s, and a 1000x1000 terminal against an 80x25 one.
//   pass_bench [RUNS]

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

// Runs `argv` in `cwd` on a `columns` by `rows` pseudo-terminal that is read as fast as it
// comes, or at `bytes_per_s`, into `emulator` when one is given.
Run RunOnTerminal(const std::vector<std::string>& argv, const std::string& cwd, int columns,
                  int rows, int bytes_per_s = 0, Emulator* emulator = nullptr) {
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

// A fresh user file of `count` made-up users in `dir`, every third with flag Z.
void WriteUsers(const testing_support::TempDir& dir, int count) {
  std::vector<FixtureUser> users;
  for (int i = 0; i < count; ++i) {
    FixtureUser u{"user number " + std::to_string(i), static_cast<std::int16_t>(i % 900), {}};
    if (i % 3 == 0) u.flags = {{26, 1}};
    users.push_back(u);
  }
  testing_support::WriteBytes(dir.File("user.lst"), testing_support::UserFileBytes(users));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Pass {
  double wall_ratio;   // wall time of the long pass over N x 10 ms
  double cpu_us;       // CPU per record
  double bytes;        // bytes to the terminal per record
  double max_rss_kib;  // of the long pass
};

// Medians over `runs` of a long and a short pass by `program` (talquil, or the floor loop).
Pass MeasurePass(bool talquil, int runs, int columns = 80, int rows = 25, int records = 1000,
                 const std::string& flag = "Z") {
  constexpr int kShort = 10;
  std::vector<double> wall, cpu, bytes, rss;
  for (int r = 0; r < runs; ++r) {
    Run of[2];
    for (int k = 0; k < 2; ++k) {
      const int count = k == 0 ? kShort : records;
      testing_support::TempDir dir;
      WriteUsers(dir, count);
      const std::vector<std::string> argv =
          talquil ? std::vector<std::string>{testing_support::TalquilPath(), dir.path() + "/", flag,
                                             "500"}
                  : std::vector<std::string>{FLOOR_LOOP_PATH, dir.File("user.lst")};
      of[k] = RunOnTerminal(argv, dir.path(), columns, rows);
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

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  std::printf("pass_bench: %d runs each, 1000-record passes less 10-record passes\n\n", runs);

  const Pass floor = MeasurePass(false, runs);
  const Pass talquil = MeasurePass(true, runs);
  // Flag Q is nobody's: no record is rewritten, as the floor loop rewrites none.
  const Pass reading = MeasurePass(true, runs, 80, 25, 1000, "Q");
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
  std::printf("| bytes to the terminal per record | %.1f | %.1f | <= 47 | %s |\n", floor.bytes,
              talquil.bytes, Met(talquil.bytes <= 47));
  std::printf(
      "| start-up to the usage screen | C hello world: %.2f ms | %.2f ms | <= 1.2 x (%.2f ms) "
      "| %s |\n",
      hello_ms, usage_ms, 1.2 * hello_ms, Met(usage_ms <= 1.2 * hello_ms));
  std::printf("| peak resident memory | %.0f KiB | %.0f KiB | <= 1.85 MiB (1894 KiB) | %s |\n",
              floor.max_rss_kib, talquil.max_rss_kib, Met(talquil.max_rss_kib <= 1894));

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
    const Pass standard = MeasurePass(true, runs, 80, 25, 300);
    const Pass huge = MeasurePass(true, runs, 1000, 1000, 300);
    std::printf("\nCPU per record by terminal size, 300-record passes less 10-record passes:\n");
    std::printf("| 80x25 | %.1f us | 1000x1000 | %.1f us | ratio %.2f | goal <= 1.5 | %s |\n",
                standard.cpu_us, huge.cpu_us, huge.cpu_us / standard.cpu_us,
                Met(huge.cpu_us <= 1.5 * standard.cpu_us));
  }
  return 0;
}

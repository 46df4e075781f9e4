// How fast the pass is: the status panel's update per record, the pass without its pauses,
// and the real program with them (at least 10 ms a record).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "console/console.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "support/fake_terminal.h"
#include "support/pty_session.h"
#include "support/temp_dir.h"
#include "support/user_fixture.h"
#include "userfile/grant_points.h"

namespace {

using testing_support::FixtureUser;

void WriteUsers(const std::string& path, int count) {
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < count; ++i) {
    FixtureUser u{"user number " + std::to_string(i), static_cast<std::int16_t>(i), {}};
    if (i % 3 == 0) u.flags = {{26, 1}};
    const auto r = testing_support::MakeRecord(u, i);
    out.write(reinterpret_cast<const char*>(r.data()), static_cast<std::streamsize>(r.size()));
  }
}

// One record's values on the status panel, and the bytes that bring a terminal up to date.
void BM_PanelUpdate(benchmark::State& state) {
  console::Screen screen(80, 25);
  console::Renderer renderer;
  renderer.Update(screen);
  std::size_t bytes = 0;
  int i = 0;
  for (auto _ : state) {
    screen.SetColor(14);
    screen.MoveCursor(28, 10);
    screen.Write("user number " + std::to_string(i) + "                   \r\n");
    screen.MoveCursor(28, 12);
    screen.Write(std::to_string(i % 1000) + "            \r\n");
    screen.MoveCursor(28, 11);
    screen.Write(i % 3 == 0 ? "Yes  \r\n" : "No   \r\n");
    screen.MoveCursor(28, 13);
    screen.Write("500      \r\n");
    bytes += renderer.Update(screen).size();
    ++i;
  }
  state.counters["bytes_per_record"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(i));
}
BENCHMARK(BM_PanelUpdate);

// The whole pass in a child process on a console whose pause does not wait: the cost of the
// file work and the panel, without the 10 ms per record.
void BM_PassWithoutPauses(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  testing_support::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    WriteUsers(dir.File("user.lst"), records);
    state.ResumeTiming();
    const pid_t pid = fork();
    if (pid == 0) {
      console::StartConsole(std::make_unique<testing_support::FakeTerminal>(true));
      userfile::GrantPoints(dir.path() + "/", "Z", 500);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the pass failed");
  }
  state.counters["records_per_s"] = benchmark::Counter(
      static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PassWithoutPauses)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The real program, pauses included: the time per record cannot go below 10 ms.
void BM_RealPass(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  testing_support::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    WriteUsers(dir.File("user.lst"), records);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const auto result = testing_support::RunHeadless({dir.path() + "/", "Z", "500"}, dir.path());
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    if (result.status != 0) state.SkipWithError("the pass failed");
    state.counters["ms_per_record"] = ms.count() / records;
  }
}
BENCHMARK(BM_RealPass)->Arg(200)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

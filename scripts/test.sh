#!/usr/bin/env bash
# Installs what the tests need (Debian packages), checks the formatting, builds with warnings
# as errors and runs every test (the crash trials' short run among them), runs clang-tidy on
# the program's sources, builds again with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test once more, then fuzzes each reader of outside input for a short while. The
# Windows build is cross-compiled and its tests run under wine, on a pseudo-terminal and
# headless; the arm64 and armhf builds are cross-compiled and their tests run under qemu.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step names itself; a failure says which step failed, and the last line says all passed.
step="installing the test packages"
begin() {
  step=$1
  echo "== $1"
}
trap 'status=$?; if [ $status -ne 0 ]; then
        echo "test.sh: FAILED in the step \"$step\" (status $status)" >&2; fi' EXIT

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev
          clang-format clang clang-tidy clang-tidy-19 libclang-rt-14-dev dpkg-dev mandoc man-db
          lintian
          g++-mingw-w64-x86-64-posix wine64 googletest
          g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user file strace)
bash scripts/need_packages.sh "${packages[@]}"

jobs=$(nproc)

begin "format"
mapfile -t sources < <(git ls-files '*.cc' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

begin "manual"
mandoc -Tlint -W warning docs/talquil.1 docs/talquil-sample-users.1

begin "every file the README names"
bash scripts/check_readme.sh

begin "the layers' includes"
bash scripts/check_layers.sh

begin "where the program may end"
bash scripts/check_endings.sh

begin "the Windows build, and its unit tests under wine"
wine=/usr/lib/wine/wine64
export WINEPREFIX=$PWD/build/wineprefix WINEDEBUG=-all
mkdir -p build
# A prefix whose first boot was cut short has no system.reg and loads nothing: make it anew.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  rm -rf "$WINEPREFIX"
  # wineboot's own status is not 0 on a 64-bit-only wine (no syswow64); the registry is what
  # counts, and the wine server writes it when it ends.
  "$wine" wineboot -i >build/wineboot.log 2>&1 || true
  /usr/lib/wine/wineserver -w
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine could not make its prefix in $WINEPREFIX:" >&2
    cat build/wineboot.log >&2
    exit 1
  fi
fi
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTALLYQUILL_WERROR=ON -DTALLYQUILL_TESTS=ON
cmake --build build/windows -j "$jobs"
ctest --test-dir build/windows --output-on-failure

begin "the ARM builds (arm64, armhf), and their unit tests under qemu"
arm_start=$SECONDS
for target in arm64:aarch64-linux-gnu armhf:arm-linux-gnueabihf; do
  cmake -S . -B "build/${target%%:*}" -DCMAKE_TOOLCHAIN_FILE="cmake/${target#*:}.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTALLYQUILL_WERROR=ON -DTALLYQUILL_TESTS=ON >/dev/null
  # The static test programs link GoogleTest, which holds a getaddrinfo call it never makes
  # here; glibc's linker warning about it is left out of the log.
  log="build/${target%%:*}/build.log"
  if ! cmake --build "build/${target%%:*}" -j "$jobs" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  grep -v -e "Using 'getaddrinfo' in statically linked" -e "in function .*getaddrinfo" "$log" ||
    true
  file "build/${target%%:*}/talquil" | grep -q "statically linked"
  ctest --test-dir "build/${target%%:*}" --output-on-failure
done
echo "the ARM builds and their unit tests took $((SECONDS - arm_start)) s"

begin "build and test (the terminal tests also against talquil.exe under wine and arm64 under qemu)"
cmake -S . -B build/check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYQUILL_WERROR=ON -DTALLYQUILL_TESTS=ON \
  -DTALLYQUILL_WINDOWS_EXE="$PWD/build/windows/talquil.exe" -DTALLYQUILL_WINEPREFIX="$WINEPREFIX" \
  -DTALLYQUILL_ARM64_EXE="$PWD/build/arm64/talquil"
cmake --build build/check -j "$jobs"
ctest --test-dir build/check -j "$jobs" --output-on-failure | tee build/check/ctest.log
tests=$(grep -oE '[0-9]+ tests failed out of [0-9]+' build/check/ctest.log | awk '{print $6}')

begin "clang-tidy on the program's sources"
run-clang-tidy -p build/check -quiet -j "$jobs" 'src/|tools/' >build/clang-tidy.log 2>&1 || {
  grep -E "(warning|error):" build/clang-tidy.log >&2 || cat build/clang-tidy.log >&2
  exit 1
}

begin "the includes: each file of the program includes what it uses and nothing else"
# clang-tidy 19's misc-include-cleaner, on every source this build compiles and on every
# header (Windows' own sources are left to the Windows build's compiler).
mapfile -t headers < <(git ls-files 'src/*.h')
{ run-clang-tidy-19 -p build/check -quiet -j "$jobs" -checks='-*,misc-include-cleaner' \
    'src/|tools/' && clang-tidy-19 -p build/check --quiet -checks='-*,misc-include-cleaner' \
    "${headers[@]}"; } >build/include-cleaner.log 2>&1 || {
  grep -E "(warning|error):" build/include-cleaner.log >&2 || cat build/include-cleaner.log >&2
  exit 1
}

begin "build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTALLYQUILL_WERROR=ON -DTALLYQUILL_SANITIZE=ON \
  -DTALLYQUILL_TESTS=ON
cmake --build build/sanitize -j "$jobs"
# The cases of the Windows and the ARM programs run those builds, which the step above tested;
# this build has none of them at hand, so they are left out here rather than listed as skipped.
# And a sanitized program cannot start in the small address space of the test of too little
# memory for the screen (the sanitizer reserves far more); that case ran in the step before.
echo "(left out here: the cases of talquil.exe under wine and the arm64 build under qemu, which"
echo " run those programs, not this build's; and the test of too little memory for the screen,"
echo " since a sanitized program cannot start in its small address space; all ran above)"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize -j "$jobs" --output-on-failure \
  -E 'WindowsUnderWine|Arm64UnderQemu|^WineTest\.|^ArmTest\.|TooLittleMemoryForTheScreen' |
  tee build/sanitize/ctest.log
sanitized=$(grep -oE '[0-9]+ tests failed out of [0-9]+' build/sanitize/ctest.log | awk '{print $6}')

begin "fuzz"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" 1

echo "test.sh: all passed ($tests tests, $sanitized again under the sanitizers, the Windows and" \
  "ARM unit tests, clang-tidy and its include check, the fuzzers)"

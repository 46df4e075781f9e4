#!/usr/bin/env bash
# Builds the Debian packages with CPack, for amd64 and, cross-compiled, for arm64 and armhf (a
# Raspberry Pi's), shows what each holds, unpacks it into a scratch root and runs the unpacked
# programs there (the ARM ones under qemu): the usage screen and a pass on made-up users, both
# headless. Then lintian looks each over, and a plain `cmake --install` of the native build is
# checked to hold nothing that only the package holds. Installs the Debian packages it needs
# that are missing, with apt-get, as the test command does. Exits non-zero on any failure.
#   bash scripts/package.sh [amd64] [arm64] [armhf]      (all three when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

archs=${*:-amd64 arm64 armhf}
# The build tools, dpkg-dev (CPack's dpkg-shlibdeps), file, man-db (man -l) and lintian; for
# an ARM package its cross compiler and qemu-user, which runs its programs here.
packages=(cmake g++ make dpkg-dev file man-db lintian)
for arch in $archs; do
  case $arch in
    amd64) ;;
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user) ;;
    armhf) packages+=(g++-arm-linux-gnueabihf qemu-user) ;;
    *) echo "no such package: $arch (amd64, arm64 or armhf)" >&2; exit 2 ;;
  esac
done
bash scripts/need_packages.sh "${packages[@]}"

# The native build first: its sample tool makes the expected file for every package's pass.
# shellcheck disable=SC2086  # extra CMake arguments, word by word
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release ${TALLYQUILL_CMAKE_ARGS:-} >/dev/null
cmake --build build/release -j "$(nproc)" --target talquil talquil_sample compressed_docs

# package ARCHITECTURE BUILD_FOLDER [TOOLCHAIN EMULATOR]
package() {
  local arch=$1 build=$2 toolchain=${3:-} emulator=${4:-}
  if [ -n "$toolchain" ]; then
    cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DTALLYQUILL_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target talquil talquil_sample compressed_docs
  fi
  rm -f "$build"/talquil_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  # deb stays set for the caller, which lists the packages made.
  deb=$(ls "$build"/talquil_*_"$arch".deb)
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"

  local root
  root=$(mktemp -d)
  dpkg -x "$deb" "$root"
  file "$root/usr/bin/talquil" "$root/usr/bin/talquil-sample-users"
  echo "== the unpacked program ($arch): usage screen, headless"
  # Headless, the usage screen is told on standard error: that is what is looked for here.
  (cd "$root" && setsid $emulator "$root/usr/bin/talquil" </dev/null >"$root/usage.out" \
    2>"$root/usage.err")
  [ ! -s "$root/usage.out" ] || { echo "the usage screen wrote on standard output"; exit 1; }
  grep -q "Usage : TALQUIL pathtodata flag filepoints" "$root/usage.err" ||
    { echo "the usage screen was not told:"; cat "$root/usage.err"; exit 1; }
  echo "== the unpacked program ($arch): a pass on made-up users, headless"
  local board
  board=$(mktemp -d "${TMPDIR:-/tmp}/tq-package.XXXXXX")
  $emulator "$root/usr/bin/talquil-sample-users" "$board" 13 >/dev/null
  setsid $emulator "$root/usr/bin/talquil" "$board/" Z 500 </dev/null
  bash scripts/check_demo.sh build/release/talquil-sample-users "$board"
  rm -rf "$board"
  man -l "$root/usr/share/man/man1/talquil.1.gz" >/dev/null

  echo "== lintian ($arch)"
  # lintian warns of running as root (CI's case) on every run: only its findings count.
  if ! lintian --fail-on error,warning "$deb" >"$root/lintian.log" 2>&1; then
    cat "$root/lintian.log"
    exit 1
  fi
  grep -v "root privileges" "$root/lintian.log" || echo "lintian: no findings"
  rm -rf "$root"
}

made=()
for arch in $archs; do
  case $arch in
    amd64) package amd64 build/release ;;
    arm64) package arm64 build/release-arm64 cmake/aarch64-linux-gnu.cmake qemu-aarch64 ;;
    armhf) package armhf build/release-armhf cmake/arm-linux-gnueabihf.cmake qemu-arm ;;
  esac
  made+=("$deb")
done

echo "== cmake --install build/release, after the packages"
installed=$(mktemp -d)
cmake --install build/release --prefix "$installed" >/dev/null
# The lintian override file is the package's alone.
if [ -e "$installed/share/lintian" ]; then
  echo "cmake --install put in what only the Debian package holds:" >&2
  find "$installed/share/lintian" >&2
  exit 1
fi
test -s "$installed/bin/talquil" && test -s "$installed/share/man/man1/talquil.1.gz"
rm -rf "$installed"
echo "package.sh: made and checked ${#made[@]} packages:"
printf '  %s\n' "${made[@]}"

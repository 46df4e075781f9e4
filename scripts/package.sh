#!/usr/bin/env bash
# Builds the Debian packages with CPack, for amd64 and, cross-compiled, for arm64 and armhf (a
# Raspberry Pi's), shows what each holds, unpacks it into a scratch root and runs the unpacked
# programs there (the ARM ones under qemu): the usage screen and a pass on made-up users, both
# headless. Then lintian looks each over. Exits non-zero on any failure.
#   bash scripts/package.sh [amd64] [arm64] [armhf]      (all three when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."

# The native build first: its sample tool makes the expected file for every package's pass.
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
  local deb
  deb=$(ls "$build"/talquil_*_"$arch".deb)
  echo "== $deb"
  dpkg-deb --info "$deb"
  dpkg-deb --contents "$deb"

  local root
  root=$(mktemp -d)
  dpkg -x "$deb" "$root"
  file "$root/usr/bin/talquil" "$root/usr/bin/talquil-sample-users"
  echo "== the unpacked program ($arch): usage screen, headless"
  (cd "$root" && setsid $emulator "$root/usr/bin/talquil" </dev/null >"$root/usage.out")
  [ ! -s "$root/usage.out" ] || { echo "the usage screen wrote on standard output"; exit 1; }
  echo "== the unpacked program ($arch): a pass on made-up users, headless"
  rm -rf /tmp/tq-demo
  mkdir -p /tmp/tq-demo
  $emulator "$root/usr/bin/talquil-sample-users" /tmp/tq-demo 13 >/dev/null
  setsid $emulator "$root/usr/bin/talquil" /tmp/tq-demo/ Z 500 </dev/null
  bash scripts/check_demo.sh build/release/talquil-sample-users
  man -l "$root/usr/share/man/man1/talquil.1.gz" >/dev/null

  if command -v lintian >/dev/null; then
    echo "== lintian ($arch)"
    lintian --fail-on error,warning "$deb"
  fi
  rm -rf "$root"
}

for arch in ${*:-amd64 arm64 armhf}; do
  case $arch in
    amd64) package amd64 build/release ;;
    arm64) package arm64 build/release-arm64 cmake/aarch64-linux-gnu.cmake qemu-aarch64 ;;
    armhf) package armhf build/release-armhf cmake/arm-linux-gnueabihf.cmake qemu-arm ;;
    *) echo "no such package: $arch" >&2; exit 2 ;;
  esac
done

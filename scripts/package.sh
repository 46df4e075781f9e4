#!/usr/bin/env bash
# Builds the Debian package with CPack, shows what it holds, unpacks it into a scratch root
# and runs the unpacked program there: the usage screen and a pass on made-up users, both
# headless. Then lintian looks it over. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release ${TALLYQUILL_CMAKE_ARGS:-} >/dev/null
cmake --build build/release -j "$(nproc)" --target talquil talquil_sample compressed_docs
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/talquil_*.deb)
echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
echo "== the unpacked program: usage screen, headless"
(cd "$root" && setsid "$root/usr/bin/talquil" </dev/null >"$root/usage.out")
[ ! -s "$root/usage.out" ] || { echo "the usage screen wrote on standard output"; exit 1; }
echo "== the unpacked program: a pass on made-up users, headless"
rm -rf /tmp/tq-demo
mkdir -p /tmp/tq-demo
"$root/usr/bin/talquil-sample-users" /tmp/tq-demo 13 >/dev/null
setsid "$root/usr/bin/talquil" /tmp/tq-demo/ Z 500 </dev/null
bash scripts/check_demo.sh "$root/usr/bin/talquil-sample-users"
man -l "$root/usr/share/man/man1/talquil.1.gz" >/dev/null

if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian --fail-on error,warning "$deb"
fi

#!/usr/bin/env bash
# Builds talquil and tries it on a made-up board in /tmp/tq-demo: nothing real is touched.
# Installs the build tools it lacks from Debian's packages. The tests are built too when
# GoogleTest and libvterm are installed; nothing here needs them.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build tools, by the commands they give.
for tool in cmake:cmake g++:g++ make:make; do
  command -v "${tool%%:*}" >/dev/null || bash scripts/need_packages.sh "${tool##*:}"
done

# shellcheck disable=SC2086  # extra CMake arguments, word by word
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release ${TALLYQUILL_CMAKE_ARGS:-}
cmake --build build/release -j "$(nproc)" --target talquil talquil_sample
rm -rf /tmp/tq-demo
mkdir -p /tmp/tq-demo
build/release/talquil-sample-users /tmp/tq-demo 12
build/release/talquil /tmp/tq-demo/ Z 500

#!/usr/bin/env bash
# Builds talquil and tries it on a made-up board in a folder of the run's own under the
# temporary folder, named at the end (and in build/release/demo-board): nothing real is touched.
# Installs the build tools it lacks from Debian's packages. The tests are built too when
# GoogleTest and libvterm are installed; nothing here needs them. Ends with one line that says
# what the pass changed, worked out from the user file before and after.
set -euo pipefail
cd "$(dirname "$0")/.."

# The build tools, by the commands they give.
for tool in cmake:cmake g++:g++ make:make; do
  command -v "${tool%%:*}" >/dev/null || bash scripts/need_packages.sh "${tool##*:}"
done

# shellcheck disable=SC2086  # extra CMake arguments, word by word
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release \
  ${TALLYQUILL_CMAKE_ARGS:-}
# The manuals too, so that `cmake --install build/release` works after this.
cmake --build build/release -j "$(nproc)" --target talquil talquil_sample compressed_docs
board=$(mktemp -d "${TMPDIR:-/tmp}/tq-demo.XXXXXX")
echo "$board" > build/release/demo-board
# 13 users: every third has flag Z, the last one among them, so the final screen shows a grant.
build/release/talquil-sample-users "$board" 13 >/dev/null
cp "$board/user.lst" "$board/user.lst.before"
build/release/talquil "$board/" Z 500

# What changed, byte by byte: every changed byte must be a balance (offsets 291 and 292 of a
# record), and every flagged record must now hold 500 there.
record=2389
users=$(($(stat -c %s "$board/user.lst") / record))
flagged=0
granted=0
for ((i = 0; i < users; i++)); do
  flag=$(od -An -tu1 -j $((i * record + 881)) -N1 "$board/user.lst.before" | tr -d ' ')
  [ "$flag" != 0 ] || continue
  flagged=$((flagged + 1))
  balance=$(od -An -tu2 --endian=little -j $((i * record + 291)) -N2 "$board/user.lst" | tr -d ' ')
  [ "$balance" != 500 ] || granted=$((granted + 1))
done
# cmp's status is 1 when the files differ, as they must; 2 is a failure.
changes=$(cmp -l "$board/user.lst.before" "$board/user.lst") || [ $? -eq 1 ]
stray=$(printf '%s\n' "$changes" | awk -v r=$record \
  'NF { at = ($1 - 1) % r; if (at != 291 && at != 292) n++ } END { print n + 0 }')
rm "$board/user.lst.before"
if [ "$granted" -ne "$flagged" ] || [ "$stray" -ne 0 ]; then
  echo "demo: $granted of $flagged flagged users got 500 file points, and $stray other bytes changed" >&2
  exit 1
fi
echo "$granted of $users users (flag Z) now have 500 file points; every other byte is as before"
echo "The made-up board is in $board; to watch the pass on a terminal:"
echo "  build/release/talquil $board/ Z 500"
echo "13 users pass in a blink; to watch a board of 3,000, which also shows the progress row:"
echo '  board=$(mktemp -d) && build/release/talquil-sample-users "$board" 3000 && build/release/talquil "$board/" Z 500'

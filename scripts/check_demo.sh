#!/usr/bin/env bash
# Checks what the demo left in its board's user.lst: a fresh sample file with 500 file points
# in the balance (offset 291, low byte first) of every user with flag Z, and nothing else
# changed.   bash scripts/check_demo.sh [SAMPLE_TOOL [BOARD]]
# BOARD is the demo's folder, by default the one build/release/demo-board names.
set -euo pipefail
tool=${1:-build/release/talquil-sample-users}
board=${2:-$(cat build/release/demo-board)}
expected=$(mktemp -d)
trap 'rm -rf "$expected"' EXIT
"$tool" "$expected" 13 >/dev/null
# The sample tool sets flag Z for every third user: records 0, 3, 6, 9 and 12.
for record in 0 3 6 9 12; do
  printf '\364\001' | dd of="$expected/user.lst" bs=1 seek=$((record * 2389 + 291)) conv=notrunc \
    status=none
done
cmp "$expected/user.lst" "$board/user.lst"
echo "the demo's user file holds exactly the expected bytes"

#!/usr/bin/env bash
# Fuzzes each reader of outside input with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, from the seeds in fuzz/corpus, and prints how many inputs each
# target ran. A finding stops the script with a non-zero status; the input that found it is
# left in build/fuzz/findings.
#   [TARGETS="pass_fuzz ..."] bash scripts/fuzz.sh [SECONDS_PER_TARGET [WORKERS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
workers=${2:-1}

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DTALLYQUILL_FUZZ=ON -DTALLYQUILL_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null

findings=$PWD/build/fuzz/findings
mkdir -p "$findings"
total_failed=0
for target in ${TARGETS:-parse_number_fuzz settings_reader_fuzz line_editor_fuzz renderer_fuzz pass_fuzz
  journal_parser_fuzz command_line_fuzz key_answers_fuzz}; do
  work=$(mktemp -d)
  cp -r "fuzz/corpus/$target" "$work/corpus"
  max_len=4096
  [ "$target" = pass_fuzz ] && max_len=8192
  status=0
  (cd "$work" && "$OLDPWD/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" \
    -jobs="$workers" -workers="$workers" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
    corpus >"$work/run.log" 2>&1) || status=$?
  runs=$(cat "$work"/run.log "$work"/fuzz-*.log 2>/dev/null |
    sed -n 's/^stat::number_of_executed_units: *//p' | awk '{s += $1} END {print s + 0}')
  if [ "$status" -ne 0 ]; then
    echo "$target: FINDING after $runs inputs (see $findings)"
    cat "$work"/run.log "$work"/fuzz-*.log 2>/dev/null | grep -m 20 -E "ERROR|SUMMARY|deadly" || true
    total_failed=1
  else
    echo "$target: $runs inputs in ${seconds} s x $workers, no finding"
  fi
  rm -rf "$work"
done
exit "$total_failed"

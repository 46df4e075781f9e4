#!/usr/bin/env bash
# Checks the rule the program's endings rest on: an ending is thrown and unwinds to one place,
# so nothing that can end the program may run in a destructor, a noexcept function or a signal
# handler, where a throw would end it with the terminal left raw. The bodies of those (each
# begins on a line of its own, as clang-format lays them out) must call none of the operations
# that can end the program: a check, a console write or key read, a pause, the screens and the
# status panel, a report.
#   bash scripts/check_endings.sh
set -euo pipefail
cd "$(dirname "$0")/.."
ends='CheckIo|AnswerBreak|EndAsBreak|RunErrorReport|WriteText|WriteNumber|EndLine|ReadLine|Pause|ShowValue|ShowPanel|ShowBanner|UsageScreen|NotANumberScreen|Tell\('
found=$(awk -v ends="$ends" '
  # A destructor, a noexcept function or a signal handler begins; its body runs to the brace
  # that closes the first one opened.
  !inside && ($0 ~ /~[A-Za-z_]+\(\)/ || $0 ~ /\) *noexcept/ || $0 ~ /^extern "C" void On/ ||
              $0 ~ /WINAPI On[A-Za-z]+\(/) && $0 !~ /= default|;[ ]*$/ {
    inside = 1; depth = 0; start = FNR; name = $0
  }
  inside {
    body = $0
    sub(/\/\/.*/, "", body)
    if (body ~ ("(" ends ")")) printf "%s:%d: in \"%s\": %s\n", FILENAME, FNR, name, $0
    n = gsub(/\{/, "{", body); m = gsub(/\}/, "}", body)
    depth += n - m
    if (n + m > 0 && depth <= 0) inside = 0
  }
' $(git ls-files 'src/*.cc' 'src/*.h'))
if [ -n "$found" ]; then
  echo "These can end the program where an ending cannot unwind:" >&2
  printf '%s\n' "$found" >&2
  exit 1
fi
# And the process ends in one place only: ending::EndWith, over the host's EndProcess.
others=$(git grep -nE '\b(_exit|_Exit|exit|quick_exit|abort|EndProcess|ExitProcess)\(' -- 'src/*.cc' 'src/*.h' |
  grep -vE '^src/ending/ending\.cc:.*host::EndProcess\(ending\.status\)' |
  grep -vE '^src/host/process_(posix|windows)\.cc:.*(void EndProcess\(int status\)|_exit\(status\)|ExitProcess\()' |
  grep -vE '^src/host/process\.h:.*void EndProcess\(int status\);' |
  grep -vE '^src/console/console\.cc:.*std::abort\(\);' || true)
if [ -n "$others" ]; then
  echo "The program ends only in ending::EndWith; these end it elsewhere:" >&2
  printf '%s\n' "$others" >&2
  exit 1
fi
echo "no destructor, noexcept function or signal handler can end the program, and it ends in one place"

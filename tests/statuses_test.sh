#!/usr/bin/env bash
# Checks that the README's table of exit statuses, the manual's EXIT STATUS and the statuses
# that `talquil --help` lists are each exactly the statuses the program can end with, read
# from its own sources: every code of a failed operation (the IoCode list in host/codes.h)
# and every exit status of its own (a constant whose comment begins "The exit status"; where
# the comment goes on, or the constant differs between systems under #ifdef, each one). So a
# new status cannot go untold, and a status the program no longer has cannot stay listed.
#   bash tests/statuses_test.sh SOURCE_DIR TALQUIL
set -euo pipefail
source_dir=$1
talquil=$2

# The program's own: the codes, then the exit statuses that are not codes.
program=$(
  {
    sed -n '/^enum IoCode/,/^};/p' "$source_dir/src/host/codes.h" |
      sed -n 's/^ *k[A-Za-z]* = \([0-9]*\),.*/\1/p'
    find "$source_dir/src" -name '*.h' -exec awk '
      /^\/\/\/ The exit status/ { told = 1; next }
      told && /^\/\/\// { next }
      told && /^#(ifdef|ifndef|if|elif|else)( |$)/ { next }
      told && /^(inline )?constexpr int k[A-Za-z]+ = [0-9]+;/ { sub(/;.*/, ""); print $NF; next }
      told && /^#endif/ { told = 0; next }
      { told = 0 }' {} +
  } | sort -n | uniq
)
# The README's table: the first cell of each row under "### Exit statuses".
readme=$(sed -n '/^### Exit statuses/,/^#/p' "$source_dir/README.md" |
  sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p' | sort -n | uniq)
# The manual: each .It of the list under .Sh EXIT STATUS.
manual=$(sed -n '/^\.Sh EXIT STATUS/,/^\.Sh [^E]/p' "$source_dir/docs/talquil.1" |
  sed -n 's/^\.It \([0-9][0-9]*\)$/\1/p' | sort -n | uniq)
# --help: the paragraph from "Exit status:", each status at the start of its item (after the
# colon or a semicolon, or after "With --journal:"), as "N meaning" or "N or M meaning".
help=$("$talquil" --help </dev/null | sed -n '/^Exit status:/,/^$/p' | tr '\n' ' ' |
  grep -oE '[:;] [0-9]+( or [0-9]+)* ' | grep -oE '[0-9]+' | sort -n | uniq)

failed=0
compare() {
  local where=$1 listed=$2
  if [ -z "$listed" ]; then
    echo "$where lists no exit status at all: has its layout changed?" >&2
    failed=1
    return
  fi
  local missing extra
  missing=$(comm -23 <(echo "$program" | sort) <(echo "$listed" | sort) | sort -n | xargs)
  extra=$(comm -13 <(echo "$program" | sort) <(echo "$listed" | sort) | sort -n | xargs)
  if [ -n "$missing" ]; then
    echo "$where lacks these exit statuses, which the program can end with: $missing" >&2
    failed=1
  fi
  if [ -n "$extra" ]; then
    echo "$where lists these exit statuses, which the program does not have: $extra" >&2
    failed=1
  fi
}
if [ "$(echo "$program" | wc -w)" -lt 10 ]; then
  echo "only these statuses were read from the program's sources: $(echo "$program" | xargs)" >&2
  exit 1
fi
compare "README.md's table of exit statuses" "$readme"
compare "the manual's EXIT STATUS" "$manual"
compare "talquil --help" "$help"
echo "the program's exit statuses: $(echo "$program" | xargs)"
exit $failed

#!/usr/bin/env bash
# Checks that every file of the project the README names (a path in backticks under one of the
# project's own folders, or a top-level file) exists and is not empty, so that the README does
# not point a newcomer at nothing. Build outputs (build/...) are left out: they come later.
#   bash scripts/check_readme.sh
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while read -r path; do
  if [ ! -s "$path" ]; then
    echo "README.md names $path, which is missing or empty" >&2
    missing=1
  fi
done < <(grep -o '`[^` ]*`' README.md | tr -d '`' |
  grep -E '^(src|tests|docs|scripts|tools|bench|fuzz|cmake|\.ci)/[^ ]*[^/]$|^(LICENSE|README\.md)$|^[A-Z]+\.md$' |
  sed 's/[.,:;]$//; s|^\([A-Z]*\.md\)$|docs/\1|; s|^docs/README\.md$|README.md|' | sort -u)
exit $missing

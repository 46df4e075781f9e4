#!/usr/bin/env bash
# Checks that the program's includes run one way, downwards: host, console, ending, userfile,
# driver, then main.cc; a file includes its own layer's headers and those of the layers below,
# never one above. Then that no headers of one layer include each other round in a circle.
#   bash scripts/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(host console ending userfile driver)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo 99
}
bad=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  for file in src/"$layer"/*.h src/"$layer"/*.cc; do
    while read -r included; do
      [ -z "$included" ] && continue
      if [ "$(rank "${included%%/*}")" -gt "$own" ]; then
        echo "$file includes $included, a layer above its own" >&2
        bad=1
      fi
    done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
  done
done
# A circle among headers: follow each header's includes of headers, depth first.
declare -A state  # 1 while on the path, 2 when done
visit() {
  local header=$1 next
  state[$header]=1
  for next in $(sed -n 's/^#include "\([a-z]*\/[^"]*\.h\)".*/\1/p' "src/$header"); do
    [ -f "src/$next" ] || continue
    if [ "${state[$next]:-0}" = 1 ]; then
      echo "a circle of includes through $header and $next" >&2
      bad=1
    elif [ "${state[$next]:-0}" = 0 ]; then
      visit "$next"
    fi
  done
  state[$header]=2
}
for header in $(cd src && ls */*.h); do
  [ "${state[$header]:-0}" = 0 ] && visit "$header"
done
[ $bad -eq 0 ] && echo "the includes run downwards, with no circle"
exit $bad

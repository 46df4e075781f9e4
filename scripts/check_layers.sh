#!/usr/bin/env bash
# Checks that the program's includes run one way, downwards: host, console, ending, userfile,
# driver, then main.cc; a file includes its own layer's headers and those of the layers below,
# never one above. Then that no units include each other round in a circle, in any layer: a
# unit is a header with its source (foo.h with foo.cc), so that a source that includes a
# header whose own source includes the first one's header is a circle too, as one between
# headers is.
#   bash scripts/check_layers.sh
set -euo pipefail
cd "$(dirname "$0")/.."
layers=(host console ending userfile driver)
rank() {
  local i
  for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo 99
}
# The program's own includes of a file under src/: "layer/name.h", one a line.
includes() { sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "src/$1"; }
bad=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  for file in $(cd src && ls "$layer"/*.h "$layer"/*.cc); do
    while read -r included; do
      [ -z "$included" ] && continue
      if [ "$(rank "${included%%/*}")" -gt "$own" ]; then
        echo "src/$file includes $included, a layer above its own" >&2
        bad=1
      fi
    done < <(includes "$file")
  done
done

# The unit a file under src/ belongs to: its name without ".h" or ".cc".
unit_of() { echo "${1%.*}"; }
# Each unit's includes of other units, as "unit other" lines.
declare -A uses
for file in $(cd src && ls */*.h */*.cc); do
  unit=$(unit_of "$file")
  for included in $(includes "$file"); do
    [ -f "src/$included" ] || continue
    other=$(unit_of "$included")
    [ "$other" = "$unit" ] && continue
    case " ${uses[$unit]:-} " in *" $other "*) ;; *) uses[$unit]+=" $other" ;; esac
  done
done
# A circle: follow each unit's includes depth first, with the path so far to name it by.
declare -A state  # 1 while on the path, 2 when done
visit() {
  local unit=$1 path=$2 next
  state[$unit]=1
  for next in ${uses[$unit]:-}; do
    if [ "${state[$next]:-0}" = 1 ]; then
      # The circle itself: the path from where `next` stands on it.
      local rest="${path} "
      rest=${rest##* $next }
      local circle="$next $rest"
      circle=${circle% }
      echo "a circle of includes between units: ${circle// / -> } -> $next" >&2
      bad=1
    elif [ "${state[$next]:-0}" = 0 ]; then
      visit "$next" "$path $next"
    fi
  done
  state[$unit]=2
}
for file in $(cd src && ls */*.h */*.cc); do
  unit=$(unit_of "$file")
  [ "${state[$unit]:-0}" = 0 ] && visit "$unit" " $unit"
done
[ $bad -eq 0 ] && echo "the includes run downwards, with no circle between units"
exit $bad

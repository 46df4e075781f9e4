#!/usr/bin/env bash
# Renders each manual as a sysop's terminal shows it, 80 columns wide, and checks that every
# example line (each .Dl line and each line of a literal display) stands there whole, on one
# line of at most 80 columns, so that it can be copied and pasted as it stands: a shell line
# or a crontab line folded in two is two broken commands. A .Dl line must also be shown as it
# is written, with no word of it taken for a macro. mandoc renders the page always, and
# groff as `man -l` does too where man is installed.
#   bash tests/manual_examples_test.sh MANUAL...
set -euo pipefail
width=80
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# render RENDERER PAGE WIDTH: the page's text as plain lines, bold and underline taken out,
# tabs made blanks. col reads UTF-8 whatever the locale of the run: in the C locale it would
# spell each dash as twelve characters.
render() {
  case $1 in
    mandoc) mandoc -T utf8 -O width="$3" "$2" | LC_ALL=C.UTF-8 col -bx ;;
    groff) MANWIDTH=$3 MAN_KEEP_FORMATTING=0 man -l "$2" 2>/dev/null | LC_ALL=C.UTF-8 col -bx ;;
  esac
}

# The example lines of MANUAL, as mdoc source: each .Dl line, and each literal display whole.
examples_of() {
  awk '/^\.Dl / { print; next }
       /^\.Bd -literal/ { inside = 1 }
       inside { print }
       /^\.Ed/ { inside = 0 }' "$1"
}

failed=0
for manual in "$@"; do
  examples_of "$manual" >"$scratch/examples"
  if [ ! -s "$scratch/examples" ]; then
    echo "$manual: no example lines found (.Dl or .Bd -literal)" >&2
    failed=1
    continue
  fi
  # A .Dl line's words are read as mdoc's: a word such as No or Ns is a macro, and vanishes
  # from the page unless it is written \&No. So each .Dl line must come out as it was written,
  # its escapes (\e, \(dq, \&, \-, \~) turned into what they stand for.
  grep '^\.Dl ' "$scratch/examples" >"$scratch/one-liners" || true
  sed 's/^\.Dl //; s/\\(dq/"/g; s/\\&//g; s/\\-/-/g; s/\\~/ /g; s/\\e/\\/g' \
    "$scratch/one-liners" >"$scratch/one-liners.written"
  {
    printf '.Dd January 1, 2027\n.Dt EXAMPLES 1\n.Os\n.Sh NAME\n.Nm examples\n'
    printf '.Nd the examples alone\n.Sh DESCRIPTION\n'
    cat "$scratch/one-liners"
  } >"$scratch/one-liners.1"
  render mandoc "$scratch/one-liners.1" 1000 | sed -n '/^DESCRIPTION/,$p' |
    sed '1d; s/^ *//; s/ *$//' | grep -v '^$' | grep -vF 'January 1, 2027' \
    >"$scratch/one-liners.shown" || true
  while IFS=$'\t' read -r written shown; do
    if [ "$written" != "$shown" ]; then
      echo "$manual: this example is not shown as it is written (a word read as a macro" \
        "must be written \\&Word):" >&2
      echo "  written: $written" >&2
      echo "  shown:   $shown" >&2
      failed=1
    fi
  done < <(paste "$scratch/one-liners.written" "$scratch/one-liners.shown")
  # Each example's own text, as the renderer makes it (escapes such as \e turned into what
  # a sysop types), from a page of the examples alone, rendered wide enough for any line.
  {
    printf '.Dd January 1, 2027\n.Dt EXAMPLES 1\n.Os\n.Sh NAME\n.Nm examples\n'
    printf '.Nd the examples alone\n.Sh DESCRIPTION\n'
    cat "$scratch/examples"
  } >"$scratch/examples.1"
  for renderer in mandoc groff; do
    if [ "$renderer" = groff ] && ! command -v man >/dev/null; then
      echo "$manual: man is not installed here; only mandoc's rendering is checked"
      continue
    fi
    render "$renderer" "$scratch/examples.1" 1000 |
      sed -n '/^DESCRIPTION/,$p' | sed '1d; s/^ *//; s/ *$//' | grep -v '^$' |
      grep -vF 'January 1, 2027' >"$scratch/wanted" || true
    render "$renderer" "$manual" "$width" >"$scratch/page"
    # The lines of the page that fit, without their indent.
    LC_ALL=C.UTF-8 awk -v w="$width" 'length($0) <= w { sub(/^ +/, ""); sub(/ +$/, ""); print }' \
      "$scratch/page" >"$scratch/fitting"
    while IFS= read -r line; do
      if ! grep -qxF -- "$line" "$scratch/fitting"; then
        echo "$manual ($renderer, $width columns): this example does not stand on one line" \
          "of at most $width columns:" >&2
        echo "  $line" >&2
        failed=1
      fi
    done <"$scratch/wanted"
    echo "$manual ($renderer): $(wc -l <"$scratch/wanted") example lines checked"
  done
done
exit $failed

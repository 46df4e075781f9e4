#!/usr/bin/env bash
# Checks the sample lines that the README and the manual quote from the program (the report
# line for a missing user file, the lines on standard error, a preview's and an undo's lines,
# a journal's record line) against the lines a real run gives in the case each one tells of,
# so that no sample can go stale when the program's words or its report's place change.
# Each kind of sample is found in the docs by its shape; every one found must be what the
# program writes, and each kind must be found at least once.
#   bash tests/doc_samples_test.sh SOURCE_DIR TALQUIL SAMPLE_TOOL
set -euo pipefail
source_dir=$1
talquil=$(realpath "$2")
sample_tool=$(realpath "$3")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

# The docs as a reader sees them: the README's text, and the manual rendered wide enough that
# no quoted line is folded (its escapes turned into what the program writes). The manual is
# UTF-8 whatever the locale of the run: in the C locale col would take its dashes apart.
docs="$scratch/docs"
{
  cat "$source_dir/README.md"
  mandoc -T utf8 -O width=1000 "$source_dir/docs/talquil.1" | LC_ALL=C.UTF-8 col -bx
} >"$docs"

# The program headless, as cron runs it: without a controlling terminal, in folder $1.
headless() {
  local folder=$1
  shift
  (cd "$folder" && setsid -w "$talquil" "$@" </dev/null)
}

# A board of 13 made-up users in folder $1, then what a case needs changed, record by record.
record_size=2389
make_board() {
  mkdir -p "$1"
  "$sample_tool" "$1" 13 >/dev/null
}
put_bytes() {  # FILE OFFSET BYTES-AS-PRINTF-ESCAPES
  # shellcheck disable=SC2059  # the bytes are given as printf's escapes
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
set_balance() {  # FILE RECORD BALANCE (0 to 32767)
  put_bytes "$1" $(($2 * record_size + 291)) \
    "$(printf '\\%03o\\%03o' $(($3 & 255)) $(($3 >> 8)))"
}
set_name() {  # FILE RECORD NAME (ASCII, at most 35 characters)
  put_bytes "$1" $(($2 * record_size)) "$(printf '\\%03o' ${#3})$3"
}
clear_flag_z() {  # FILE RECORD
  put_bytes "$1" $(($2 * record_size + 881)) '\000'
}
balance_of() {  # FILE RECORD
  od -An -tu2 --endian=little -j $(($2 * record_size + 291)) -N2 "$1" | tr -d ' '
}

# check KIND SHAPE REAL...: every text of the docs of the shape SHAPE (an extended regular
# expression) must be one of the REAL lines a run gave (without its line end); a sample that
# ends in " ..." stands for the start of a line.
check() {
  local kind=$1 shape=$2
  shift 2
  local found=0 sample real ok
  while IFS= read -r sample; do
    found=$((found + 1))
    ok=0
    for real in "$@"; do
      real=${real%$'\r'}  # the report's line end is the DOS one, CR LF
      if [ "$sample" = "$real" ]; then ok=1; fi
      if [ "${sample% ...}" != "$sample" ] && [ "${real#"${sample% ...}"}" != "$real" ]; then
        ok=1
      fi
    done
    if [ $ok -eq 0 ]; then
      echo "the docs quote, as $kind:" >&2
      echo "  $sample" >&2
      echo "but the program writes there:" >&2
      printf '  %s\n' "$@" >&2
      failed=1
    fi
  done < <(grep -oE -- "$shape" "$docs" | sort -u)
  if [ $found -eq 0 ]; then
    echo "the docs quote nothing as $kind (of the shape $shape): has its wording changed?" >&2
    failed=1
  else
    echo "$kind: $found sample(s) as the program writes them"
  fi
}

# A missing user file, and a data path without its final separator where the path with it
# names a user file (the folders made below the scratch folder, whose name is then dropped).
board="$scratch/srv/board/data"
make_board "$board"
mv "$board/user.lst" "$board/user.lst.away"
report=$(headless "$scratch" "$board/" Z 500 2>/dev/null) || true
check "the report for a missing user file" 'Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.' \
  "$report"
mv "$board/user.lst.away" "$board/user.lst"
hint=$(headless "$scratch" "$board" Z 500 2>&1 >/dev/null | sed "s|$scratch||g") || true
check "the line for a data path without its final separator" \
  'talquil: [^ `]*user\.lst: No such file or directory \(is the data path [^ ]* \?\)' "$hint"

# A points text that is no number, too few arguments, no settings file (in a folder named as
# a sysop's home), an unknown option, --help to a full disk, a piped answer that fails.
samples=()
while IFS= read -r text; do
  samples+=("$(headless "$scratch" "$board/" Z "$text" 2>&1 >/dev/null)")
done < <(grep -oE 'Sorry, but [^ .`]+ is not a number!' "$docs" | sed 's/^Sorry, but //; s/ is not.*//' |
  sort -u)
check "the line for a points text that is no number" 'Sorry, but [^ .`]+ is not a number!' \
  "${samples[@]}"
check "the line for too few arguments" 'talquil: [0-9]+ arguments? given: [^`]*' \
  "$(headless "$scratch" one 2>&1 >/dev/null | tail -1)" \
  "$(headless "$scratch" one two 2>&1 >/dev/null | tail -1)"
home="$scratch/home/sysop"
mkdir -p "$home"
check "the line for a missing settings file" \
  'talquil: tallyq\.cfg: not found in [^ ]+ \(the current folder\)' \
  "$(headless "$home" 2>&1 >/dev/null | tail -1 | sed "s|$scratch||g")"
samples=()
while IFS= read -r option; do
  samples+=("$(headless "$scratch" "$option" "$board/" Z 500 2>&1 >/dev/null)") || true
done < <(grep -oE 'talquil: unknown option [^ ]+' "$docs" | sed 's/.* //' | sort -u)
check "the line for an unknown option" \
  'talquil: unknown option [^ ]+ \(talquil --help lists the options\)' "${samples[@]}"
# A word meant as an option: past POINTS (-dry-run, -nn), beside --undo FILE, or starting with
# a pasted dash that is not ASCII (each run with the word first, where only such a dash is
# refused, and with a real journal beside --undo).
samples=()
while IFS= read -r word; do
  samples+=("$(headless "$scratch" "$board/" Z 500 "$word" 2>&1 >/dev/null)") || true
done < <(grep -oE 'talquil: unknown option -[^ ]+: a (long|single)' "$docs" |
  sed 's/^talquil: unknown option //; s/: a [a-z]*$//' | sort -u)
check "the line for a mistyped option past POINTS" \
  'talquil: unknown option -[^ ]+: a (long option starts with two dashes|single dash takes one letter)[^`(]*\(talquil --help lists the options\)' \
  "${samples[@]}"
samples=()
while IFS= read -r word; do
  samples+=("$(headless "$scratch" "$word" "$board/" Z 500 2>&1 >/dev/null)") || true
done < <(grep -oE 'talquil: unknown option [^ ]+: it starts with' "$docs" |
  sed 's/^talquil: unknown option //; s/: it starts with$//' | sort -u)
check "the line for a word that starts with a pasted dash" \
  'talquil: unknown option [^ ]+: it starts with [a-z -]+ \(U\+[0-9A-F]{4}\), not with --; type --[a-z-]+' \
  "${samples[@]}"
beside_journal="$scratch/beside.jnl"
beside_board="$scratch/beside"
make_board "$beside_board"
headless "$scratch" --journal "$beside_journal" "$beside_board/" Z 500 2>/dev/null
samples=()
while IFS= read -r word; do
  samples+=("$(headless "$scratch" --undo "$beside_journal" "$word" 2>&1 >/dev/null)") || true
done < <(grep -oE 'takes no other arguments \([^)]*\)' "$docs" |
  sed 's/^takes no other arguments (//; s/)$//' | sort -u)
check "the line for a word beside --undo FILE" \
  'talquil: --undo FILE takes no other arguments \([^)]*\): its journal names the user file, the flag and the points' \
  "${samples[@]}"

# A journal there already: one of a pass of 4 records, whose start is set to the docs' own
# moment, then another file, a folder and a pipe of the journal's name.
there_board="$scratch/there"
make_board "$there_board"
clear_flag_z "$there_board/user.lst" 0
mkdir -p "$scratch/srv/board/journal"
there="$scratch/srv/board/journal/today.jnl"
headless "$scratch" --journal "$there" "$there_board/" Z 500 2>/dev/null
sed -i 's/^started .*/started 2026-12-25T04:00:01Z/' "$there"
check "the line for a journal there already" \
  'talquil: [^ ]+: a journal is there already \([0-9]+ records?, of the pass of [^)]*\): nothing was changed; give --journal a new name for this pass' \
  "$(headless "$scratch" --journal "$there" "$there_board/" Z 500 2>&1 >/dev/null |
    sed "s|$scratch||g")"
samples=()
echo "not a journal" >"$scratch/other.jnl"
mkdir "$scratch/folder.jnl"
mkfifo "$scratch/pipe.jnl"
for name in other.jnl folder.jnl pipe.jnl; do
  samples+=("$(headless "$scratch" --journal "$name" "$there_board/" Z 500 2>&1 >/dev/null |
    sed 's/^talquil: [^:]*: //; s/: nothing was changed; .*//')") || true
done
check "what is said of another file there" 'a (file|folder) of that name is there already(, not a journal)?' \
  "${samples[@]}"

# On a terminal, the journal's line: a pass of 5 users with flag Z, and journals whose names
# need bash's quoting or start with a dash.
on_terminal() {  # FOLDER ARGUMENTS...: standard error of the program run on a terminal
  local folder=$1 command
  shift
  command=$(printf ' %q' "$talquil" "$@")
  # script runs the command with $SHELL, which cron and CI may leave unset (then sh, which
  # knows no $'...' quoting): the names are quoted for bash, so bash runs them.
  (cd "$folder" && SHELL=$BASH TERM=xterm script -qec "$command 2>>note.err" /dev/null \
    </dev/null >/dev/null)
  cat "$folder/note.err"
  rm "$folder/note.err"
}
note_board="$scratch/note"
make_board "$note_board"
notes=("$(on_terminal "$scratch" --journal today.jnl "$note_board/" Z 500)")
check "the journal's line on a terminal" \
  'talquil: the journal [^ ]+ holds [0-9]+ records?; talquil --undo [^ ]+ takes the pass back' \
  "${notes[@]}"
notes=()
while IFS= read -r note; do notes+=("$note"); done < <(
  on_terminal "$scratch" --journal $'night\t1.jnl' "$note_board/" Z 500 |
    grep -oE "talquil --undo \\$'[^']*'" || true
  on_terminal "$scratch" --journal=-night.jnl "$note_board/" Z 500 | grep -oE -- '--undo=-[^ ]+' || true
)
check "a pasted name in bash's quotes" "talquil --undo \\$'[^']*'" "${notes[@]}"
check "a pasted name that starts with a dash" '--undo=-[a-z0-9.]+' "${notes[@]}"

full_disk=$(setsid -w "$talquil" --help </dev/null 2>&1 >/dev/full) || true
check "the line for --help to a full disk" 'talquil: standard output: [A-Za-z ]*device' "$full_disk"
answers=$(cd "$scratch" && printf 'data/\n' | setsid -w "$talquil" -c 2>&1 >/dev/null) || true
check "the line for a piped answer that fails" \
  'talquil: answer 1 \(the data path\), "[^"]*": [^`]*\.\.\.' "$(echo "$answers" | head -1)"

# A preview: 13 users, 4 with flag Z, one of whom has 500 already, and record 12 Gwen Oakes.
preview_board="$scratch/preview"
make_board "$preview_board"
clear_flag_z "$preview_board/user.lst" 0
set_balance "$preview_board/user.lst" 9 500
set_name "$preview_board/user.lst" 12 "Gwen Oakes"
set_balance "$preview_board/user.lst" 12 793
mapfile -t preview < <(headless "$scratch" --dry-run "$preview_board/" Z 500)
check "a preview's line for a user" ' +[0-9]+  Gwen Oakes +-?[0-9]+ -> +-?[0-9]+' "${preview[@]}"
check "a preview's last line" \
  '[0-9]+ of [0-9]+ users have flag [A-Z]: [0-9]+ would change, [0-9]+ ha(s|ve) [0-9]+ already' \
  "${preview[@]}"

# A journaled pass over 5 users with flag Z, one of whom had 500 already, then the board gives
# Gwen Oakes 600 and the undo leaves her so; and a pass over 5 users undone twice.
undo_board="$scratch/undo"
make_board "$undo_board"
set_balance "$undo_board/user.lst" 9 500
set_name "$undo_board/user.lst" 12 "Gwen Oakes"
set_balance "$undo_board/user.lst" 12 793
headless "$scratch" --journal "$scratch/pass.jnl" "$undo_board/" Z 500 2>/dev/null
set_balance "$undo_board/user.lst" 12 600
undo_lines=()
mapfile -t undo_lines < <(headless "$scratch" --undo "$scratch/pass.jnl" 2>"$scratch/undo.err" ||
  true)
mapfile -t kept < "$scratch/undo.err"
twice_board="$scratch/twice"
make_board "$twice_board"
set_balance "$twice_board/user.lst" 0 17
headless "$scratch" --journal "$scratch/twice.jnl" "$twice_board/" Z 500 2>/dev/null
headless "$scratch" --undo "$scratch/twice.jnl" >/dev/null
mapfile -t second_undo < <(headless "$scratch" --undo "$scratch/twice.jnl")
check "a journal's line for a record" 'record [0-9]+ -?[0-9]+ -?[0-9]+ Gwen Oakes' \
  "$(grep 'Gwen Oakes' "$scratch/pass.jnl")"
check "the line for a record the undo leaves as the board changed it" \
  'talquil: record [0-9]+ \([^)]*\): its balance is [0-9]+, not the [0-9]+ the pass left: kept' \
  "${kept[@]}"
check "an undo's last line" \
  '[0-9]+ of [0-9]+ balances put back, [0-9]+ already back(, [0-9]+ not changed by the pass)?(; [0-9]+ kept, changed since)?' \
  "${undo_lines[@]}" "${second_undo[@]}"
[ "$(balance_of "$undo_board/user.lst" 12)" = 600 ] || {
  echo "the undo did not leave the board's 600 for Gwen Oakes" >&2
  failed=1
}
exit $failed

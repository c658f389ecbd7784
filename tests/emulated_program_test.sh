#!/usr/bin/env bash
# The program built for another machine, run under an emulator as a process on real bytes: the
# worked example, a line that cannot be filled, and every NAME.txt of the puzzle folder, whose
# grid must be NAME.out byte for byte (the folder is skipped, with a message, when absent).
#
# Usage: emulated_program_test.sh NONOGRAM PUZZLE_DIR EMULATOR [EMULATOR_ARGUMENTS...]
set -u

if (($# < 3)); then
  echo "usage: $0 NONOGRAM PUZZLE_DIR EMULATOR [EMULATOR_ARGUMENTS...]" >&2
  exit 2
fi
program=$1
puzzles=$2
shift 2
emulator=("$@")

work=$(mktemp -d "${TMPDIR:-/tmp}/nonogram-emulated-test.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# expect WHAT INPUT_FILE EXPECTED_OUT_FILE EXPECTED_ERR EXPECTED_STATUS
expect() {
  local what=$1 input=$2 out=$3 err=$4 status=$5
  "${emulator[@]}" "$program" <"$input" >"$work/out" 2>"$work/err"
  local actual=$?
  printf '%s' "$err" >"$work/expected_err"
  if cmp -s "$work/out" "$out" && cmp -s "$work/err" "$work/expected_err" &&
    [ "$actual" = "$status" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what: status $actual (expected $status), stderr: $(head -c 200 "$work/err")"
  fi
}

printf '3,1,3\n1 1,3,1 1\n' >"$work/example.txt"
printf '...\n#.#\n...\n' >"$work/example.out"
expect "the worked example" "$work/example.txt" "$work/example.out" "" 0
printf '1\n1 1\n' >"$work/none.txt"
: >"$work/empty.out"
expect "a line without a solution" "$work/none.txt" "$work/empty.out" \
  $'nonogram: Line has no possible solution\n' 1

if [ -d "$puzzles" ]; then
  for input in "$puzzles"/*.txt; do
    expect "$(basename "$input")" "$input" "${input%.txt}.out" "" 0
  done
else
  echo "skipped the puzzle folder: $puzzles is absent"
fi

echo "$passed passed, $failed failed"
((failed == 0))

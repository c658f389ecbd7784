#!/usr/bin/env bash
# Times the nonogram program as a process on generated and real puzzles: median wall time and
# median peak resident memory over several runs, and a check of real puzzles' output.
#
# usage: bench/time_program.sh [-n RUNS] [-s] [-t SECONDS] [-p PUZZLE_DIR] [BUILD_DIR]
#   -n RUNS        runs per puzzle (default 5); the table shows medians
#   -s             skip the 4000x4000 puzzles
#   -t SECONDS     stop a run after SECONDS (needs coreutils timeout); the puzzle is then
#                  reported as TIMEOUT
#   -p PUZZLE_DIR  folder of real puzzles (default: ../shared/puzzles next to the checkout)
#   BUILD_DIR      build folder holding nonogram and bench/make_puzzle (default: build/ of
#                  this checkout)
#
# Peak memory comes from GNU time (/usr/bin/time -v; Debian package "time"); wall time is taken
# around that process with nanosecond clock reads, since GNU time reports only hundredths.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
runs=5
skip_large=0
limit=""
puzzle_dir="$script_dir/../../shared/puzzles"

usage() {
  sed -n '5,13s/^# \{0,1\}//p' "$0" >&2
  exit "${1:-2}"
}

while getopts "n:st:p:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    s) skip_large=1 ;;
    t) limit=$OPTARG ;;
    p) puzzle_dir=$OPTARG ;;
    h) usage 0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
build_dir=${1:-$script_dir/../build}

case $runs in '' | *[!0-9]* | 0) echo "time_program.sh: RUNS must be a positive integer" >&2; exit 2 ;; esac
program="$build_dir/nonogram"
make_puzzle="$build_dir/bench/make_puzzle"
for tool in "$program" "$make_puzzle"; do
  [ -x "$tool" ] || { echo "time_program.sh: no $tool; build first (cmake --build $build_dir)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "time_program.sh: needs GNU time at /usr/bin/time (Debian: apt-get install time)" >&2; exit 1; }
if [ -n "$limit" ] && ! command -v timeout >/dev/null; then
  echo "time_program.sh: -t needs the timeout program (coreutils)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/nonogram-time.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f\n", m }'
}

now_ns() { date +%s%N; }

# Puzzles to time: name, size, input file, expected output file (empty for none).
names=() sizes=() inputs=() expected=()
add_puzzle() { names+=("$1"); sizes+=("$2"); inputs+=("$3"); expected+=("$4"); }

generate() {  # KIND SIDE DENSITY SEED
  local file="$work/$1-$2-$3.txt"
  "$make_puzzle" "$1" "$2" "$2" "$3" "$4" >"$file"
  add_puzzle "$1 $3 (seed $4)" "$2x$2" "$file" ""
}

sides=(1000)
[ "$skip_large" = 1 ] || sides+=(4000)
for side in "${sides[@]}"; do
  generate noise "$side" 0.5 1
  generate noise "$side" 0.65 1
  generate shapes "$side" 0.5 1
done

if [ -d "$puzzle_dir" ]; then
  for pattern in picross-cauldron '*gargantua'; do
    for file in "$puzzle_dir"/$pattern.txt; do
      [ -f "$file" ] || { echo "time_program.sh: no $pattern.txt in $puzzle_dir" >&2; continue; }
      name=$(basename "$file" .txt)
      out="${file%.txt}.out"
      [ -f "$out" ] || out=""
      rows=$(head -n 1 "$file" | tr -cd , | wc -c)
      cols=$(sed -n 2p "$file" | tr -cd , | wc -c)
      add_puzzle "$name" "$((rows + 1))x$((cols + 1))" "$file" "$out"
    done
  done
else
  echo "time_program.sh: no real puzzles at $puzzle_dir; timing generated puzzles only" >&2
fi

print_row() { printf '%-52s %-10s %14s %15s %10s  %s\n' "$@"; }
print_row puzzle size "median wall s" "median peak MB" "decided %" check
failures=0
for i in "${!names[@]}"; do
  walls="" peaks="" status=ok decided="-"
  for _ in $(seq "$runs"); do
    start=$(now_ns)
    set +e
    # timeout runs inside GNU time, so that a run stopped early leaves no process behind.
    /usr/bin/time -v -o "$work/usage" ${limit:+timeout "$limit"} "$program" \
      <"${inputs[$i]}" >"$work/stdout" 2>"$work/stderr"
    code=$?
    set -e
    end=$(now_ns)
    if [ "$code" = 124 ] && [ -n "$limit" ]; then status="TIMEOUT (${limit}s)"; break; fi
    if [ "$code" != 0 ]; then status="EXIT $code: $(head -c 200 "$work/stderr")"; break; fi
    if [ -n "${expected[$i]}" ] && ! cmp -s "$work/stdout" "${expected[$i]}"; then
      status="WRONG OUTPUT"
    fi
    decided=$(awk -v unknown="$(tr -cd '?' <"$work/stdout" | wc -c)" \
      -v all="$(tr -d '\n' <"$work/stdout" | wc -c)" \
      'BEGIN { printf "%.1f", all ? 100 * (all - unknown) / all : 100 }')
    walls+="$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')"$'\n'
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/usage")
    peaks+="$(awk -v kb="$kb" 'BEGIN { printf "%.3f", kb / 1024 }')"$'\n'
  done
  [ "$status" = ok ] || failures=$((failures + 1))
  [ -n "${expected[$i]}" ] || [ "$status" != ok ] || status="-"
  print_row "${names[$i]}" "${sizes[$i]}" \
    "$(printf '%s' "$walls" | median)" "$(printf '%s' "$peaks" | median)" "$decided" "$status"
done
[ "$failures" = 0 ]

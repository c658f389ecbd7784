#!/usr/bin/env bash
# Compares two builds of the nonogram program as whole processes on generated and real
# puzzles: the two run in turn, before after after before ..., and each row shows both median
# wall times, the median of the after/before ratios of the pairs (which holds when the
# machine's speed drifts during the run), both peak memories, and whether the grids agree.
#
# usage: bench/compare.sh [-n RUNS] [-t SECONDS] [-s] [-m] [-p PUZZLE_DIR] BEFORE [AFTER]
#   BEFORE, AFTER  each a nonogram executable, or a git revision of this checkout that is then
#                  built (Release) in a scratch folder; AFTER defaults to build/nonogram of this
#                  checkout. The variables BEFORE and AFTER may stand in for the arguments.
#   -n RUNS        timed runs of each program per puzzle (default 5)
#   -t SECONDS     CPU seconds a run may take (default 120); a run stopped there shows as LIMIT
#   -s             skip the big generated puzzles (4000x4000, 5000x5000, the long lines and
#                  the ten million commas)
#   -m             skip the 25x25 tournament puzzles
#   -p PUZZLE_DIR  folder of real puzzles (default: ../shared/puzzles next to the checkout)
#   MAKE_PUZZLE    the puzzle generator (default: build/bench/make_puzzle of this checkout)
#   TIME_PROCESS   the process timer (default: build/bench/time_process of this checkout;
#                  empty for the shell's clock)
#
# Each run is started and timed by time_process: the wall time from just before the program
# starts to just after it ends, and the CPU time the system counts for it, to the
# microsecond. Without it, wall time is read from bash's clock around each run and CPU time
# from its `times` by the millisecond, and both then take in the shell's fork of itself for
# the run, several milliseconds on some machines, which brings every ratio closer to 1. Peak
# memory comes from one run of each program under GNU time (/usr/bin/time -v; Debian package
# "time"). The tournament puzzles make one row: every puzzle is a pair of runs, and the
# medians are taken over all of them.
set -euo pipefail

script_dir=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$script_dir/.." && pwd)
runs=5
cpu_limit=120
skip_big=0
skip_small=0
puzzle_dir="$checkout/../shared/puzzles"

usage() {
  sed -n '6,20s/^# \{0,1\}//p' "$0" >&2
  exit "${1:-2}"
}

while getopts "n:t:smp:h" option; do
  case $option in
    n) runs=$OPTARG ;;
    t) cpu_limit=$OPTARG ;;
    s) skip_big=1 ;;
    m) skip_small=1 ;;
    p) puzzle_dir=$OPTARG ;;
    h) usage 0 ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[ $# -le 2 ] || usage
before=${1:-${BEFORE:-}}
after=${2:-${AFTER:-$checkout/build/nonogram}}
[ -n "$before" ] || usage
for number in "$runs" "$cpu_limit"; do
  case $number in '' | *[!0-9]* | 0) echo "compare.sh: RUNS and SECONDS must be positive integers" >&2; exit 2 ;; esac
done
[ -n "${EPOCHREALTIME:-}" ] || { echo "compare.sh: needs bash 5 or later (EPOCHREALTIME)" >&2; exit 1; }
make_puzzle=${MAKE_PUZZLE:-$checkout/build/bench/make_puzzle}
timer=${TIME_PROCESS-$checkout/build/bench/time_process}
if [ -n "$timer" ] && [ ! -x "$timer" ]; then
  echo "compare.sh: no $timer (cmake --build build --target time_process): timing with the shell's clock" >&2
  timer=""
fi
[ -x "$make_puzzle" ] || {
  echo "compare.sh: no $make_puzzle; build it (cmake --build build --target make_puzzle) or set MAKE_PUZZLE" >&2
  exit 1
}
have_time=0
[ -x /usr/bin/time ] && have_time=1
[ "$have_time" = 1 ] || echo "compare.sh: no GNU time at /usr/bin/time: peak memory not shown" >&2

work=$(mktemp -d "${TMPDIR:-/tmp}/nonogram-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The program for a BEFORE or AFTER argument: the file itself, or the revision built.
program_for() {  # ARGUMENT TAG
  if [ -f "$1" ] && [ -x "$1" ]; then
    (cd "$(dirname "$1")" && printf '%s/%s\n' "$(pwd)" "$(basename "$1")")
    return
  fi
  git -C "$checkout" rev-parse --verify --quiet "$1^{commit}" >/dev/null || {
    echo "compare.sh: $1 is neither an executable nor a revision of $checkout" >&2
    exit 1
  }
  local source="$work/source-$2"
  mkdir -p "$source"
  git -C "$checkout" archive "$1" | tar -x -C "$source"
  echo "compare.sh: building $1 as $2 ..." >&2
  cmake -S "$source" -B "$source/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DNONOGRAM_INSTALL=OFF >"$work/build-$2.log" 2>&1 &&
    cmake --build "$source/build" -j 2 --target nonogram >>"$work/build-$2.log" 2>&1 || {
    cat "$work/build-$2.log" >&2
    echo "compare.sh: building $1 failed" >&2
    exit 1
  }
  printf '%s\n' "$source/build/nonogram"
}
program_a=$(program_for "$before" before)
program_b=$(program_for "$after" after)

# Every run (and nothing else this script starts) stops after so many seconds of CPU time.
ulimit -t "$cpu_limit"

# The median of the numbers on standard input, one a line.
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    if (NR % 2) m = v[(NR + 1) / 2]; else m = (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m }'
}

# The CPU time of this shell's finished children so far, in microseconds, in `children_cpu`;
# read from the builtin `times` through a file, since a command substitution would be a
# process of its own with children of its own.
read_children_cpu() {
  local user system total=0 part
  times >"$work/times"
  { read -r _ _ && read -r user system; } <"$work/times"
  for part in "$user" "$system"; do
    [[ $part =~ ^([0-9]+)m([0-9]+)[.,]([0-9]{3})s$ ]] || continue
    total=$((total + (10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}) * 1000000 +
      10#${BASH_REMATCH[3]} * 1000))
  done
  children_cpu=$total
}

# The median of microsecond figures, one a line, in milliseconds.
ms() { printf '%s' "$1" | median | awk '$1 != "-" { printf "%.3f", $1 / 1000; next } { print }'; }

# The median of the ratios of pairs "AFTER BEFORE", one pair a line; pairs with a zero are left
# out (a CPU time under the clock's grain).
ratio() {
  printf '%s' "$1" | awk '$1 > 0 && $2 > 0 { printf "%.6f\n", $1 / $2 }' | median |
    awk '$1 != "-" { printf "%.3f", $1; next } { print }'
}

# Runs PROGRAM on INPUT, output to OUT; sets `elapsed` and `cpu` (microseconds) and `code`.
run_timed() {  # PROGRAM INPUT OUT
  if [ -n "$timer" ]; then
    local figures
    figures=$("$timer" "$1" "$2" "$3" "$work/stderr") || {
      echo "compare.sh: $timer failed on $1" >&2
      exit 1
    }
    read -r elapsed cpu code <<<"$figures"
    return
  fi
  local start end
  read_children_cpu
  cpu=$children_cpu
  start=$EPOCHREALTIME
  code=0
  "$1" <"$2" >"$3" 2>"$work/stderr" || code=$?
  end=$EPOCHREALTIME
  read_children_cpu
  cpu=$((children_cpu - cpu))
  elapsed=$((10#${end//[!0-9]/} - 10#${start//[!0-9]/}))
}

# The peak resident memory of one run of PROGRAM on INPUT, in MB.
peak_of() {  # PROGRAM INPUT
  [ "$have_time" = 1 ] || { echo "-"; return; }
  /usr/bin/time -v -o "$work/usage" "$1" <"$2" >/dev/null 2>&1 || true
  awk -F': ' '/Maximum resident set size/ { printf "%.1f\n", $2 / 1024 }' "$work/usage"
}

# What a run that did not end well shows instead of its time.
failure_of() {  # CODE
  case $1 in
    152 | 137) echo "LIMIT ${cpu_limit}s" ;;
    *) echo "EXIT $1: $(head -c 80 "$work/stderr")" ;;
  esac
}

print_row() { printf '%-40s %-10s %10s %10s %7s %10s %10s %7s %7s %7s  %s\n' "$@"; }

# Times the pairs of runs on the puzzles INPUT... and prints one row named NAME. The grids
# must agree with each other and, where a puzzle NAME.txt has a NAME.out, with that.
compare() {  # NAME SIZE INPUT...
  local name=$1 size=$2
  shift 2
  local walls_a="" walls_b="" ratios="" cpus_a="" cpus_b="" cpu_ratios="" grids=same status=""
  local round input first
  local peak_a peak_b
  peak_a=$(peak_of "$program_a" "$1")
  peak_b=$(peak_of "$program_b" "$1")
  for round in $(seq "$runs"); do
    for input in "$@"; do
      for first in a b; do
        # Alternate which program goes first, so neither always runs on a warmer machine.
        if { [ "$first" = a ] && [ $((round % 2)) = 1 ]; } ||
           { [ "$first" = b ] && [ $((round % 2)) = 0 ]; }; then
          run_timed "$program_a" "$input" "$work/out-a"
          [ "$code" = 0 ] || { status="before: $(failure_of "$code")"; break 3; }
          local time_a=$elapsed cpu_a=$cpu
        else
          run_timed "$program_b" "$input" "$work/out-b"
          [ "$code" = 0 ] || { status="after: $(failure_of "$code")"; break 3; }
          local time_b=$elapsed cpu_b=$cpu
        fi
      done
      walls_a+="$time_a"$'\n'
      walls_b+="$time_b"$'\n'
      cpus_a+="$cpu_a"$'\n'
      cpus_b+="$cpu_b"$'\n'
      ratios+="$time_b $time_a"$'\n'
      cpu_ratios+="$cpu_b $cpu_a"$'\n'
      if [ "$round" = 1 ]; then
        cmp -s "$work/out-a" "$work/out-b" || grids="DIFFERENT"
        local expected="${input%.txt}.out"
        if [ -f "$expected" ] && ! cmp -s "$work/out-b" "$expected"; then grids="WRONG"; fi
      fi
    done
  done
  print_row "$name" "$size" "$(ms "$walls_a")" "$(ms "$walls_b")" "$(ratio "$ratios")" \
    "$(ms "$cpus_a")" "$(ms "$cpus_b")" "$(ratio "$cpu_ratios")" "$peak_a" "$peak_b" \
    "${status:-$grids}"
  [ -z "$status" ] && [ "$grids" = same ]
}

generate() {  # KIND ROWS COLS DENSITY (seed 1)
  local file="$work/$1-$2x$3-$4.txt"
  "$make_puzzle" "$1" "$2" "$3" "$4" 1 >"$file"
  printf '%s\n' "$file"
}

# N commas, then an empty line: N + 1 rows of one empty cell, each with the empty clue.
commas() {  # N
  local file="$work/commas-$1.txt"
  { head -c "$1" /dev/zero | tr '\0' ,; printf '\n\n'; } >"$file"
  printf '%s\n' "$file"
}

# One row of N cells, every third filled: N/3 runs of 1 and a column clue per cell.
long_line() {  # N
  local file="$work/line-$1.txt"
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n / 3; i++) printf "%s1", (i ? " " : ""); printf "\n"
    for (i = 0; i < n; i++) printf "%s%s", (i ? "," : ""), (i % 3 ? "0" : "1"); printf "\n" }' >"$file"
  printf '%s\n' "$file"
}

echo "A (before): $program_a"
echo "B (after):  $program_b"
echo "$runs pairs per puzzle; times are medians in ms, B/A the median of the pairs' ratios; peak memory in MB"
print_row puzzle size "wall A ms" "wall B ms" "B/A" "cpu A ms" "cpu B ms" "B/A" "peak A" "peak B" grids
failures=0
check() { "$@" || failures=$((failures + 1)); }

check compare "noise 0.65" 1000x1000 "$(generate noise 1000 1000 0.65)"
check compare "shapes 0.5" 1000x1000 "$(generate shapes 1000 1000 0.5)"
check compare "shapes 0.5" 2000x2000 "$(generate shapes 2000 2000 0.5)"
if [ "$skip_big" = 0 ]; then
  check compare "noise 0.5" 4000x4000 "$(generate noise 4000 4000 0.5)"
  check compare "noise 0.887" 5000x5000 "$(generate noise 5000 5000 0.887)"
  check compare "every third cell filled" 1x600000 "$(long_line 600000)"
  check compare "noise 0.5" 10x200000 "$(generate noise 10 200000 0.5)"
  check compare "10000000 commas" 10000001x1 "$(commas 10000000)"
fi

if [ -d "$puzzle_dir" ]; then
  for pattern in picross-cauldron '*gargantua'; do
    for file in "$puzzle_dir"/$pattern.txt; do
      [ -f "$file" ] || { echo "compare.sh: no $pattern.txt in $puzzle_dir: skipped" >&2; continue; }
      rows=$(head -n 1 "$file" | tr -cd , | wc -c)
      cols=$(sed -n 2p "$file" | tr -cd , | wc -c)
      check compare "$(basename "$file" .txt | cut -c1-40)" "$((rows + 1))x$((cols + 1))" "$file"
    done
  done
  if [ "$skip_small" = 0 ]; then
    tournament=("$puzzle_dir"/tourn-*.txt)
    if [ -f "${tournament[0]}" ]; then
      check compare "tournament (${#tournament[@]} puzzles, each a pair)" 25x25 "${tournament[@]}"
    else
      echo "compare.sh: no tournament puzzles (tourn-*.txt) in $puzzle_dir: skipped" >&2
    fi
  fi
else
  echo "compare.sh: no real puzzles at $puzzle_dir: generated puzzles only" >&2
fi
[ "$failures" = 0 ]

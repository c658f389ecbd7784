#!/usr/bin/env bash
# Checks a folder of real puzzles (NAME.txt with the console program's grid NAME.out) on one
# core and reports the times: per puzzle, median, total and the slowest ten. Every puzzle whose
# grid has no undecided cell must be `line`; every other one must get a verdict (no timeout).
#
# check_puzzles.sh CHECKER PUZZLES_DIR [GLOB] [TIMEOUT]
#   GLOB     which puzzles, as a file name pattern (default: all, '*')
#   TIMEOUT  seconds per puzzle (default 10)
# Writes one line per puzzle (seconds, processor seconds, verdict, name), fastest first, to
# check_puzzles.txt in the current folder, and the figures to standard output.
set -euo pipefail
checker=${1:?usage: check_puzzles.sh CHECKER PUZZLES_DIR [GLOB] [TIMEOUT]}
dir=${2:?usage: check_puzzles.sh CHECKER PUZZLES_DIR [GLOB] [TIMEOUT]}
glob=${3:-*}
timeout=${4:-10}
if [ ! -d "$dir" ]; then
  echo "Skipped: no puzzle folder $dir"
  exit 0
fi

files=()
for txt in "$dir"/$glob.txt; do
  [ -e "$txt" ] && files+=("$txt")
done
if ((${#files[@]} == 0)); then
  echo "no puzzle matches $dir/$glob.txt" >&2
  exit 1
fi

csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
status=0
"$checker" -j 1 --timeout "$timeout" --csv "${files[@]}" >"$csv" 2>/dev/null || status=$?
if ((status == 2)); then
  echo "some puzzle could not be read:" >&2
  grep ',error,' "$csv" >&2
  exit 1
fi

# file,format,rows,columns,verdict,decided,differing,goal,seconds,cpu_seconds,error
report=check_puzzles.txt
tail -n +2 "$csv" | awk -F, '{ n = $1; sub(".*/", "", n); sub("\\.txt$", "", n);
  printf "%.6f %.6f %s %s\n", $9, $10, $5, n }' | sort -n >"$report"

failures=0
while read -r _ _ verdict name; do
  if grep -q '?' "$dir/$name.out"; then
    if [ "$verdict" = timeout ]; then
      echo "no verdict within ${timeout} s: $name" >&2
      failures=$((failures + 1))
    fi
  elif [ "$verdict" != line ]; then
    echo "line logic decides every cell of $name, but the verdict is $verdict" >&2
    failures=$((failures + 1))
  fi
done <"$report"

count=$(wc -l <"$report")
echo "puzzles: $count (per-puzzle times in $report)"
awk '{ print $3 }' "$report" | sort | uniq -c | awk '{ printf "  %s %s\n", $1, $2 }'
awk -v n="$count" '
  { wall[NR] = $1; cpu[NR] = $2; total += $1; totalCpu += $2 }
  END {
    m = int((n + 1) / 2)
    printf "median time: %.1f ms\n", wall[m] * 1000
    printf "total: %.2f s (processor %.2f s)\n", total, totalCpu
  }' "$report"
sort -k2 -n "$report" |
  awk '{ c[NR] = $2 } END { printf "median processor time: %.1f ms\n", c[int((NR + 1) / 2)] * 1000 }'
echo "slowest ten (seconds, processor seconds, verdict, puzzle):"
tail -n 10 "$report" | sort -rn | sed 's/^/  /'
if ((failures != 0)); then
  echo "$failures puzzles failed" >&2
  exit 1
fi

#!/usr/bin/env bash
# Times one batch of files checked with -j 1 and with -j 2 and prints the speedup. The batch is
# the puzzles of a folder, repeated until it holds COUNT files.
#
# batch_speedup.sh CHECKER PUZZLES_DIR [COUNT] [GLOB] [TIMEOUT]
set -euo pipefail
checker=${1:?usage: batch_speedup.sh CHECKER PUZZLES_DIR [COUNT] [GLOB] [TIMEOUT]}
dir=${2:?usage: batch_speedup.sh CHECKER PUZZLES_DIR [COUNT] [GLOB] [TIMEOUT]}
count=${3:-1000}
glob=${4:-*}
timeout=${5:-10}
if [ ! -d "$dir" ]; then
  echo "Skipped: no puzzle folder $dir"
  exit 0
fi
puzzles=("$dir"/$glob.txt)
files=()
while ((${#files[@]} < count)); do
  for txt in "${puzzles[@]}"; do
    ((${#files[@]} < count)) && files+=("$txt")
  done
done

seconds() {
  local start end
  start=$(date +%s.%N)
  "$checker" -j "$1" --timeout "$timeout" --csv "${files[@]}" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
one=$(seconds 1)
two=$(seconds 2)
printf 'files: %d\n-j 1: %.2f s\n-j 2: %.2f s\nspeedup: %.2f\n' "${#files[@]}" "$one" "$two" \
  "$(echo "$one / $two" | bc -l)"

#!/usr/bin/env bash
# Runs the checker on inputs meant to break it and reports, for each, the exit status, whether
# a signal ended it, and its peak memory against the bound it must keep (twice the largest file
# plus 16 MB a thread): 100 MB files of random bytes, of line ends, of commas, of one long
# token and of empty tournament blocks; 100,000 small files; a batch under a memory limit.
#
# hostile.sh CHECKER [SCRATCH_DIR]
#   SCRATCH_DIR  where the inputs are written (default: a new temporary folder, removed after)
# Exits 1 when any run ended by a signal or went past its bound.
set -euo pipefail
checker=$(realpath "${1:?usage: hostile.sh CHECKER [SCRATCH_DIR]}")
if [ -n "${2:-}" ]; then
  scratch=$2
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi
cd "$scratch"

mb=$((1024 * 1024))
head -c $((100 * mb)) /dev/urandom >random.bin
head -c $((100 * mb)) /dev/zero | tr '\0' '\n' >newlines.txt
head -c $((100 * mb)) /dev/zero | tr '\0' ',' >commas.txt
head -c $((100 * mb)) /dev/zero | tr '\0' '7' >digits.txt
yes '$1' | head -c $((100 * mb)) >blocks.txt || true  # yes ends by SIGPIPE
mkdir -p many
if [ ! -e many/99999 ]; then
  for ((i = 0; i < 100000; i++)); do printf '1,1\n1,1\n' >"many/$i"; done
fi

failed=0
# run NAME BOUND_MB ARGS...: one run, its status and peak memory.
run() {
  local name=$1 bound=$2
  shift 2
  local status=0
  /usr/bin/time -f '%M' -o time.txt "$@" >out.txt 2>err.txt || status=$?
  local peak
  peak=$(($(tail -n 1 time.txt) / 1024))
  local verdict=ok
  if ((status > 128 && status != 130)); then verdict="ended by signal $((status - 128))"; fi
  if ((peak > bound)); then verdict="over the bound"; fi
  [ "$verdict" = ok ] || failed=1
  printf '%-34s status %3d  peak %5d MB  bound %5d MB  %s\n' "$name" "$status" "$peak" "$bound" \
    "$verdict"
}

bound=$((200 + 16))
for file in random.bin newlines.txt commas.txt digits.txt blocks.txt; do
  run "$file (100 MB)" $bound "$checker" -j 1 --json "$file"
  for format in console non nin xml tournament picture; do
    run "$file as $format" $bound "$checker" -j 1 --json --format "$format" "$file"
  done
done
# Short names, so that 100,000 of them fit on one command line.
run "100,000 files, -j 2" $((16 * 2 + 16)) bash -c 'cd many && exec "$0" -j 2 --csv *' "$checker"
run "-j 64 under ulimit -v 200000" 200 \
  bash -c 'ulimit -v 200000; cd many && exec "$0" -j 64 --json 1*' "$checker"
exit $failed

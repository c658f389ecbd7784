#!/usr/bin/env bash
# The Windows program run under wine as a process on real bytes: standard output, standard error
# and exit status compared exactly, with the code page chosen through wine's locale or a console.
#
# Usage: program_test.sh NONOGRAM_EXE EMULATOR [EMULATOR_ARGUMENTS...]
set -u

if (($# < 2)); then
  echo "usage: $0 NONOGRAM_EXE EMULATOR [EMULATOR_ARGUMENTS...]" >&2
  exit 2
fi
program=$1
shift
emulator=("$@")
# The emulator is also run from another folder.
[[ ${emulator[0]} == */* ]] && emulator[0]=$(realpath "${emulator[0]}")

work=$(mktemp -d "${TMPDIR:-/tmp}/nonogram-windows-test.XXXXXX") || exit 2
trap 'exec 3>&- 4>&-; rm -rf "$work"' EXIT
cp "$program" "$work/nonogram.exe" && cp "$program" "$work/solve.exe" || exit 2

passed=0
failed=0

# Bytes made visible: escapes for everything but printable ASCII.
visible() { od -An -c -v | tr -s ' \n' ' '; }

# check WHAT EXPECTED_OUT EXPECTED_ERR EXPECTED_STATUS STATUS: compares the last run's output
# files and its status with the expected ones, and removes the files.
check() {
  local what=$1 out=$2 err=$3 expected_status=$4 status=$5
  printf '%s' "$out" >"$work/expected_out"
  printf '%s' "$err" >"$work/expected_err"
  if cmp -s "$work/out" "$work/expected_out" && cmp -s "$work/err" "$work/expected_err" &&
    [ "$status" = "$expected_status" ]; then
    passed=$((passed + 1))
    return
  fi
  failed=$((failed + 1))
  echo "FAILED: $what"
  echo "  status $status, expected $expected_status"
  echo "  stdout:$(visible <"$work/out")"
  echo "    expected:$(visible <"$work/expected_out")"
  echo "  stderr:$(visible <"$work/err")"
  echo "    expected:$(visible <"$work/expected_err")"
  rm -f "$work/out" "$work/err"
}

# expect LOCALE INPUT OUT ERR STATUS [PROGRAM]: runs PROGRAM (nonogram.exe) under wine with
# LC_ALL=LOCALE, which sets the system's code page, on INPUT.
expect() {
  local locale=$1 input=$2 out=$3 err=$4 status=$5 name=${6:-nonogram.exe}
  printf '%s' "$input" >"$work/in"
  env LC_ALL="$locale" "${emulator[@]}" "$work/$name" <"$work/in" >"$work/out" 2>"$work/err"
  local actual=$?
  check "$name under LC_ALL=$locale, input:$(visible <"$work/in")" "$out" "$err" "$status" "$actual"
}

# Whether a thread of process PID is blocked in system call NUMBER on the file that its
# descriptor FD is open on (x86-64 Linux: 0 read, 1 write).
blocked_in() {
  local pid=$1 number=$2 target task call descriptor rest
  target=$(readlink "/proc/$pid/fd/$3") || return 1
  for task in /proc/"$pid"/task/*; do
    read -r call descriptor rest <"$task/syscall" 2>/dev/null || continue
    [ "$call" = "$number" ] && [ "$(readlink "/proc/$pid/fd/$((descriptor))")" = "$target" ] &&
      return 0
  done
  return 1
}

# Waits, for 20 s at most, until process PID is blocked reading (read) or writing (write) on
# its descriptor FD; where that cannot be seen, for 3 s.
await_blocked() {
  local pid=$1 how=$2 fd=$3 number tries
  if [ "$(uname -m)" != x86_64 ] || [ ! -r "/proc/$pid/syscall" ]; then
    sleep 3
    return
  fi
  [ "$how" = read ] && number=0 || number=1
  for ((tries = 0; tries < 400; tries++)); do
    blocked_in "$pid" "$number" "$fd" && return
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.05
  done
}

# Waits for process PID, for 60 s at most, and sets `status` to its exit status, or to "hung"
# when it had to be stopped.
finish() {
  local pid=$1 tries
  for ((tries = 0; tries < 1200; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    status=hung
    return
  fi
  wait "$pid"
  status=$?
}

grid=$'...\r\n#.#\r\n...\r\n'
example=$'3,1,3\n1 1,3,1 1\n'
too_few=$'nonogram.exe: Main:33:9-60: Irrefutable pattern failed for pattern (rowDefsLine : colDefsLine : _)\n\n'
undefined_byte=$'nonogram.exe: <stdin>: hGetContents: invalid argument (invalid code page byte sequence)\n'
invalid_utf8=$'nonogram.exe: <stdin>: hGetContents: invalid argument (invalid UTF-8 byte sequence)\n'
no_parse=$'nonogram.exe: Prelude.read: no parse\n'

# Every line written ends in CR LF; CR LF read is a line feed; reports end with a bare LF.
expect C "$example" "$grid" "" 0
expect C $'3,1,3\r\n1 1,3,1 1\r\n' "$grid" "" 0
expect C $'3,1,3\n1 1,3,1 1' "$grid" "" 0
expect C $'\n\n' $'#\r\n' "" 0
expect C "" "" "$too_few" 1
expect C $'3,1,3\r\n' "" "$too_few" 1
expect C $'4\n1,1,1\n' "" $'nonogram.exe: Line has no possible solution\n' 1
expect C $'3,1,3\n1 1,+3,1 1\n' "" "$no_parse" 1
# Started as ...\solve.exe, it reports as solve.exe.
expect C $'3,1,3\n1 1,+3,1 1\n' "" $'solve.exe: Prelude.read: no parse\n' 1 solve.exe

# Code page 1252, the system's under LC_ALL=C: 0x81 is undefined, 0xA0 the no-break space.
expect C $'3,1,3\x81\n1 1,3,1 1\n' "" "$undefined_byte" 1
expect C "$example"$'\x81\n' "$grid" "" 0
expect C $'3,1,3\n1\xA01,3,1\xA01\n' "$grid" "" 0
# Code page 65001 (UTF-8).
expect hi_IN.UTF-8 $'3,1,3\n1\xC2\xA01,3,1\xC2\xA01\n' "$grid" "" 0
expect hi_IN.UTF-8 $'3,1,3\n1\xA01,3,1\xA01\n' "" "$invalid_utf8" 1
# Code page 1251 leaves 0x98 undefined.
expect ru_RU.UTF-8 $'3,1,3\n1 1,3,1 1\x98' "" "$undefined_byte" 1
expect ru_RU.UTF-8 $'3,1,3\n1\xA01,3,1\xA01\n' "$grid" "" 0
# Code page 932, without a table of its own, is read as ISO 8859-1: 0x81 is a character.
expect ja_JP.UTF-8 $'3,1,3\x81\n1 1,3,1 1\n' "" "$no_parse" 1
expect ja_JP.UTF-8 $'3,1,3\n1\xA01,3,1\xA01\n' "$grid" "" 0

# A console's code page comes before the system's (65001 here).
if command -v script >/dev/null; then
  printf '3,1,3\x81\n1 1,3,1 1\n' >"$work/in"
  command=$(printf '%q ' env LC_ALL=hi_IN.UTF-8 "${emulator[@]}" cmd /c \
    'chcp 1252 >NUL & nonogram.exe <in >out 2>err')
  (cd "$work" && SHELL=/bin/sh script -qec "$command" /dev/null </dev/null >/dev/null 2>&1)
  status=$?
  check "console with code page 1252, input:$(visible <"$work/in")" "" "$undefined_byte" 1 "$status"
else
  echo "skipped: the console's code page (no script(1) to give wine a terminal)"
fi

# The grid comes as soon as the second line is complete, without the end of the input.
rm -f "$work/input"
mkfifo "$work/input"
exec 3<>"$work/input"
printf '%s' "$example" >&3
"${emulator[@]}" "$work/nonogram.exe" <"$work/input" >"$work/out" 2>"$work/err" 3>&- &
finish $!
check "input left open after two lines" "$grid" "" 0 "$status"
exec 3>&-

# Ctrl+C while the program waits for its second line.
rm -f "$work/input"
mkfifo "$work/input"
exec 3<>"$work/input"
printf '3,1,3\n' >&3
"${emulator[@]}" "$work/nonogram.exe" <"$work/input" >"$work/out" 2>"$work/err" 3>&- &
pid=$!
await_blocked "$pid" read 0
kill -INT "$pid"
finish "$pid"
check "Ctrl+C while waiting for input" "" "" 252 "$status"
exec 3>&-

# A blank 3001 x 3001 puzzle: 9 MB of output at once.
commas=$(printf '%3000s' '' | tr ' ' ',')
printf '%s\n%s\n' "$commas" "$commas" >"$work/blank"

# Ctrl+C while the program waits to write to a pipe that nobody reads.
rm -f "$work/output"
mkfifo "$work/output"
exec 4<>"$work/output"
"${emulator[@]}" "$work/nonogram.exe" <"$work/blank" >"$work/output" 2>"$work/err" 4>&- &
pid=$!
await_blocked "$pid" write 1
kill -INT "$pid"
finish "$pid"
exec 4>&-
: >"$work/out"
check "Ctrl+C while waiting to write" "" "" 252 "$status"

# A reader that leaves early: no report, status 0.
"${emulator[@]}" "$work/nonogram.exe" <"$work/blank" 2>"$work/err" | head -c 1 >"$work/out"
status=${PIPESTATUS[0]}
check "reader leaving after one byte" "#" "" 0 "$status"

# From a disk file, what was read past the second line is left to the next reader; from a
# pipe it is consumed.
printf '%s' "$example"$'rest\r\n' >"$work/in"
{
  "${emulator[@]}" "$work/nonogram.exe" 2>"$work/err"
  echo $? >"$work/status"
  cat
} <"$work/in" >"$work/out"
check "rest of a disk file left to the next reader" "$grid"$'rest\r\n' "" 0 "$(cat "$work/status")"
{
  "${emulator[@]}" "$work/nonogram.exe" 2>"$work/err"
  echo $? >"$work/status"
  cat
} < <(cat "$work/in") >"$work/out"
check "rest of a pipe consumed" "$grid" "" 0 "$(cat "$work/status")"

echo "$passed passed, $failed failed"
((failed == 0))

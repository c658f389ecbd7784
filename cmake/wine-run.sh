#!/bin/sh
# Runs a Windows program under wine, headless and quiet: the emulator of the cross-built tests.
#
# A WINEPREFIX that is set is used as it is, already made (`wineboot -i; wineserver -w`);
# otherwise this user's prefix in the temporary folder, made on first use. Under a persistent
# wineserver (`wineserver -p`), wine's own background processes outlive the program that started
# them, keeping its standard streams open: start them first on none of a test's, for example
# with `wine cmd /c exit </dev/null >/dev/null 2>&1`, or ctest waits for them.
set -eu

export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or HTML engine: wine would offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX="${TMPDIR:-/tmp}/nonogram-wine-$(id -u)"
  export WINEPREFIX
  if [ ! -e "$WINEPREFIX/.made" ]; then
    # Tests may start together: one makes the prefix while the others wait.
    (
      flock 9
      if [ ! -e "$WINEPREFIX/.made" ]; then
        mkdir -p "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.made"
      fi
    ) 9>"$WINEPREFIX.lock"
  fi
fi

exec wine "$@"

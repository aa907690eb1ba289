#!/bin/sh
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine_run.sh PREFIX PROGRAM [ARGUMENTS...]
# The prefix (inside the build directory) is made once with wineboot; tests
# started at the same time wait for that. The cross build's
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs the test programs through it.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wineboot -i >/dev/null 2>&1
            wineserver -w
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"

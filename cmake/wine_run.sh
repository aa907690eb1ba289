#!/bin/bash
# Runs a Windows program under Wine in a private prefix, quietly:
#   wine_run.sh PREFIX PROGRAM [ARGUMENTS...]
# The cross build's CMAKE_CROSSCOMPILING_EMULATOR, so ctest runs the test
# programs through it.
#
# The prefix (inside the build directory) is made once with wineboot. Its
# server and Wine's own services are started here, apart from the caller:
# they stay half a minute after the last program, so a run of many tests
# starts them once, and they hold none of the caller's files open (ctest
# waits for every process that holds its pipes). Tests started at the same
# time wait for one another while this happens.
set -e
WINEPREFIX=$1
shift
export WINEPREFIX
export WINEDEBUG=-all

# Runs a command with its standard streams on /dev/null and every other
# file of ours closed.
detached() {
    (
        for fd in /proc/$BASHPID/fd/*; do
            fd=${fd##*/}
            if [ "$fd" -gt 2 ]; then eval "exec $fd>&-"; fi
        done
        exec "$@"
    ) </dev/null >/dev/null 2>&1
}

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        detached wineboot -i || true
        detached wineserver -w || true
    fi
    # Starts a server when none is running (and says so); the first
    # program then starts the services.
    if detached wineserver -p30; then
        detached wine cmd /c exit 0 || true
    fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"

#!/usr/bin/env bash
# The 64-bit Windows program: cross-built with MinGW-w64, its whole suite
# run under Wine (unit tables, end-to-end runs in line mode, the console in
# a tmux pane) in a Wine prefix kept inside build-windows.
# Needs: cmake g++-mingw-w64-x86-64 wine wine64 googletest tmux
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${JOBS:-$(nproc)}"   # JOBS=2 to run as a small CI machine would
prefix="$PWD/build-windows/wine-prefix"
wine_run="$PWD/cmake/wine_run.sh"

# Wine's server for the prefix is stopped however the suite ends.
stop_wine() { WINEPREFIX="$prefix" wineserver -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT

cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake -DROMLIST_TESTS=ON
# The prefix first: the build already runs the test programs to list their tests.
"$wine_run" "$prefix" cmd /c exit 0 </dev/null >/dev/null
cmake --build build-windows -j"$jobs"
ctest --test-dir build-windows --output-on-failure -j"$jobs" </dev/null

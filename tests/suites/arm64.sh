#!/usr/bin/env bash
# The 64-bit ARM Linux suite: cross-builds romlist and its tests with the
# toolchain file cmake/aarch64-linux-gnu.cmake and runs every test under
# QEMU user mode. Installs nothing. Needs the Debian packages
#   cmake g++-aarch64-linux-gnu qemu-user googletest tmux
# (tmux for the terminal tests). Exits non-zero when something is missing,
# the build fails or a test fails.
#
#   tests/suites/arm64.sh                     builds in build-arm64 at the top
#   ARM64_BUILD=dir JOBS=2 tests/suites/arm64.sh
set -euo pipefail

top="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ARM64_BUILD:-$top/build-arm64}"
jobs="${JOBS:-$(nproc)}"

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v aarch64-linux-gnu-g++ >/dev/null || missing+=(g++-aarch64-linux-gnu)
command -v qemu-aarch64 >/dev/null || missing+=(qemu-user)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
command -v tmux >/dev/null || missing+=(tmux)
if [ ${#missing[@]} -gt 0 ]; then
    echo "arm64.sh: missing Debian packages: ${missing[*]}" >&2
    exit 2
fi

cmake -S "$top" -B "$build" --toolchain "$top/cmake/aarch64-linux-gnu.cmake"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

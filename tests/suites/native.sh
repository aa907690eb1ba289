#!/usr/bin/env bash
# The native build and its whole suite: unit, end-to-end and terminal tests.
# Needs: cmake g++ libgtest-dev tmux
# JOBS sets the parallelism of the build and the tests (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build -DROMLIST_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

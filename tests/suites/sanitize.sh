#!/usr/bin/env bash
# The whole native suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer: any report fails.
# Needs: cmake g++ libgtest-dev tmux
# JOBS sets the parallelism of the build and the tests (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-sanitize -DROMLIST_TESTS=ON -DROMLIST_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

#!/usr/bin/env bash
# The fuzz smoke run: every seed once, then 30 s per target side by side.
# Needs: cmake clang-16 libclang-rt-16-dev
# JOBS sets the parallelism of the build (default: nproc); the three targets
# always run side by side.
set -euo pipefail
exec bash "$(dirname "$0")/../fuzz/smoke.sh"

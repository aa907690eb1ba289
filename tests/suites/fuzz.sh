#!/usr/bin/env bash
# The fuzz smoke run: every seed once, then 30 s per target side by side.
# Needs: cmake clang-16 libclang-rt-16-dev
set -euo pipefail
exec bash "$(dirname "$0")/../fuzz/smoke.sh"

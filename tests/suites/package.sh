#!/usr/bin/env bash
# The packaging suite: makes the whole release with packaging/release.sh (the
# amd64 and arm64 Debian packages, the Windows zip, SHA256SUMS) in
# build-release, which checks every artifact (packaging/check_release.sh).
# Exits non-zero when a build warns or a check fails. JOBS sets the builds'
# parallelism (default: nproc).
#
# Needs (Debian packages): cmake g++ dpkg-dev lintian man-db mandoc
#   groff-base gzip systemd zip unzip g++-aarch64-linux-gnu qemu-user
#   g++-mingw-w64-x86-64 wine wine64, and libc6:arm64 (after dpkg
#   --add-architecture arm64).
set -euo pipefail
exec bash "$(dirname "$0")/../../packaging/release.sh"

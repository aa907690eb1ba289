#!/usr/bin/env bash
# The release: builds every artifact afresh from this checkout, Release
# builds without the tests, into one directory, and checks them.
#
#   bash packaging/release.sh [--no-check] [DIR]   DIR: build-release at the top
#
# DIR/amd64, DIR/arm64 and DIR/windows are the builds (remade each time);
# DIR/artifacts gets romlist_<version>_amd64.deb, romlist_<version>_arm64.deb,
# romlist-<version>-linux-x86_64.tar.gz, romlist-<version>-linux-aarch64.tar.gz
# (the program linked fully static, for any Linux), romlist-<version>-win64.zip
# and SHA256SUMS over them. Then packaging/check_release.sh checks them
# (--no-check: not). Exits non-zero when something is missing, a build
# prints a compiler or linker warning or a check fails. JOBS sets the
# builds' parallelism (default: nproc).
#
# Every artifact is the same, byte for byte, from any checkout of one commit
# in any directory: the builds map the checkout's path away, and every time
# stamp written is SOURCE_DATE_EPOCH, the time of the last commit.
#
# Needs (Debian packages, named when missing): cmake g++ dpkg-dev
# g++-aarch64-linux-gnu g++-mingw-w64-x86-64 zip git, and the arm64 C
# library, whose symbols file gives the arm64 package's dependency (the C++
# runtime is linked in). The checks need more (see check_release.sh);
# tests/run.sh package installs all of it.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
check=yes
if [ "${1:-}" = --no-check ]; then
    check=no
    shift
fi
out=${1:-build-release}
jobs=${JOBS:-$(nproc)}

fail() { echo "release.sh: FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

# What is missing, as the Debian packages that give it: "package:test", a
# test being a command or an absolute path.
missing=()
for pair in cmake:cmake g++:c++ dpkg-dev:dpkg-shlibdeps g++-aarch64-linux-gnu:aarch64-linux-gnu-g++ \
            g++-mingw-w64-x86-64:x86_64-w64-mingw32-g++-posix binutils-mingw-w64-x86-64:x86_64-w64-mingw32-windres \
            zip:zip git:git coreutils:sha256sum tar:tar gzip:gzip \
            libc6:arm64:/usr/lib/aarch64-linux-gnu/libc.so.6; do
    package=${pair%:*} test=${pair##*:}
    case "$test" in
        /*) [ -e "$test" ] && continue ;;
        *) command -v "$test" >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "release.sh: missing: ${missing[*]}" >&2
    if [[ " ${missing[*]} " == *" libc6:arm64 "* ]] &&
        ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx arm64; then
        echo "release.sh: add the architecture first:  sudo dpkg --add-architecture arm64" >&2
    fi
    echo "release.sh: install them first:  sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    exit 3
fi

# Every time stamp in the artifacts: the last commit's time.
SOURCE_DATE_EPOCH=$(git -C "$src" log -1 --format=%ct 2>/dev/null) ||
    fail "$src is not a git checkout: the artifacts' time stamps come from its last commit"
export SOURCE_DATE_EPOCH
# The zip keeps local times: the same in every time zone.
export TZ=UTC

mkdir -p "$out"
out=$(cd "$out" && pwd)
artifacts=$out/artifacts
rm -rf "$out/amd64" "$out/arm64" "$out/windows" "$artifacts"
mkdir -p "$artifacts"

# One Release build without the tests; any compiler or linker warning
# fails it (a static link warns of every C library call that would need
# the shared C library at run time).
build() {  # name, extra cmake arguments
    local name=$1 dir=$out/$1
    shift
    step "Release build $name"
    cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DROMLIST_TESTS=OFF \
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "$@" >"$out/$name.configure.log" 2>&1 ||
        { cat "$out/$name.configure.log"; fail "configuring $name"; }
    cmake --build "$dir" -j"$jobs" >"$out/$name.build.log" 2>&1 ||
        { cat "$out/$name.build.log"; fail "building $name"; }
    if grep -q 'warning:' "$out/$name.build.log"; then
        grep -B2 -A8 'warning:' "$out/$name.build.log"
        fail "the $name build prints compiler or linker warnings"
    fi
}

# CPack in build NAME with GENERATOR; the one file it makes goes to artifacts.
package() {  # name, generator, file name
    local dir=$out/$1
    step "cpack -G $2 in $1"
    rm -f "$dir"/*.deb "$dir"/*.zip
    (cd "$dir" && cpack -G "$2" >"$out/$1.cpack.log" 2>&1) || { cat "$out/$1.cpack.log"; fail "cpack -G $2 in $1"; }
    [ -f "$dir/$3" ] || fail "cpack in $1 made no $3: $(cd "$dir" && ls ./*.deb ./*.zip 2>/dev/null)"
    cp "$dir/$3" "$artifacts/"
}

# The static program of Linux build NAME, with its man page and texts, as
# a tarball for any Linux of ARCH: entries in name order, owned by root,
# stamped with SOURCE_DATE_EPOCH, gzipped without a name or time stamp.
tarball() {  # name, arch as the tarball names it
    local dir=$out/$1 top=romlist-$version-linux-$2
    step "tarball $top.tar.gz from $1"
    rm -rf "$dir/tarball"
    cmake --install "$dir" --component tarball --prefix "$dir/tarball/$top" --strip >/dev/null ||
        fail "installing the tarball's files from $1"
    tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
        --mtime="@$SOURCE_DATE_EPOCH" -C "$dir/tarball" -cf - "$top" |
        gzip -9n >"$artifacts/$top.tar.gz"
}

static=(-DROMLIST_STATIC_PROGRAM=ON)
build amd64 "${static[@]}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/amd64/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the CMake cache"
package amd64 DEB "romlist_${version}_amd64.deb"
tarball amd64 x86_64
build arm64 --toolchain "$src/cmake/aarch64-linux-gnu.cmake" "${static[@]}"
package arm64 DEB "romlist_${version}_arm64.deb"
tarball arm64 aarch64
build windows --toolchain "$src/cmake/mingw-w64-x86_64.cmake"
package windows ZIP "romlist-${version}-win64.zip"

step "SHA256SUMS"
(cd "$artifacts" && sha256sum -- "romlist_${version}_amd64.deb" "romlist_${version}_arm64.deb" \
    "romlist-${version}-linux-x86_64.tar.gz" "romlist-${version}-linux-aarch64.tar.gz" \
    "romlist-${version}-win64.zip" >SHA256SUMS)
cat "$artifacts/SHA256SUMS"

[ "$check" = no ] || bash "$src/packaging/check_release.sh" "$out"
echo "release.sh: romlist $version in $artifacts"

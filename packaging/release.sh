#!/usr/bin/env bash
# The release: builds every artifact afresh from this checkout, Release
# builds without the tests, into one directory, and checks them.
#
#   bash packaging/release.sh [DIR]      DIR: build-release at the top
#
# DIR/amd64, DIR/arm64 and DIR/windows are the builds (remade each time);
# DIR/artifacts gets romlist_<version>_amd64.deb, romlist_<version>_arm64.deb,
# romlist-<version>-win64.zip and SHA256SUMS over them. Then
# packaging/check_release.sh checks them. Exits non-zero when something is
# missing, a build prints a compiler warning or a check fails. JOBS sets the
# builds' parallelism (default: nproc).
#
# Needs (Debian packages): cmake g++ dpkg-dev g++-aarch64-linux-gnu
# g++-mingw-w64-x86-64 zip, and the arm64 C library, whose symbols file
# gives the arm64 package's dependency (the C++ runtime is linked in):
#   dpkg --add-architecture arm64 && apt-get update &&
#   apt-get install libc6:arm64
# The checks need more (see check_release.sh); tests/run.sh package
# installs all of it.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
out=${1:-build-release}
jobs=${JOBS:-$(nproc)}

fail() { echo "release.sh: FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

missing=()
for tool in cmake c++ cpack dpkg-shlibdeps aarch64-linux-gnu-g++ x86_64-w64-mingw32-g++-posix zip sha256sum; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
for lib in libc.so.6; do
    [ -e "/usr/lib/aarch64-linux-gnu/$lib" ] || missing+=("arm64 $lib")
done
[ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]} (see the package list at the top of this script)"

mkdir -p "$out"
out=$(cd "$out" && pwd)
artifacts=$out/artifacts
rm -rf "$out/amd64" "$out/arm64" "$out/windows" "$artifacts"
mkdir -p "$artifacts"

# One Release build without the tests; any compiler warning fails it.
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
        fail "the $name build prints compiler warnings"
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

build amd64
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/amd64/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the CMake cache"
package amd64 DEB "romlist_${version}_amd64.deb"
build arm64 --toolchain "$src/cmake/aarch64-linux-gnu.cmake"
package arm64 DEB "romlist_${version}_arm64.deb"
build windows --toolchain "$src/cmake/mingw-w64-x86_64.cmake"
package windows ZIP "romlist-${version}-win64.zip"

step "SHA256SUMS"
(cd "$artifacts" && sha256sum -- "romlist_${version}_amd64.deb" "romlist_${version}_arm64.deb" \
    "romlist-${version}-win64.zip" >SHA256SUMS)
cat "$artifacts/SHA256SUMS"

bash "$src/packaging/check_release.sh" "$out"
echo "release.sh: romlist $version in $artifacts"

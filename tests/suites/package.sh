#!/usr/bin/env bash
# Packaging checks. Builds Release in build-package, makes the Debian package
# and checks it (lintian, its file list, the unpacked program on the demo
# site, its man page), checks what `cmake --install` puts where, and, with a
# Windows build, makes the zip and runs the program from it under Wine.
# Installs nothing; exits non-zero on the first failure.
#
# Needs (Debian packages): cmake g++ dpkg-dev lintian man-db mandoc
#   groff-base gzip; for the Windows zip also zip unzip wine.
#
# Usage: tests/suites/package.sh [WINDOWS_BUILD_DIR]
#   The Windows build is the argument, else $ROMLIST_WINDOWS_BUILD, else
#   build-windows when it holds romlist.exe; without one the zip is skipped.
#   JOBS sets the build's parallelism (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$src/build-package
jobs=${JOBS:-$(nproc)}

fail() { echo "package.sh: FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cmake c++ cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog lintian man mandoc groff gzip; do
    command -v "$tool" >/dev/null || fail "missing $tool (see the package list at the top of this script)"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every line ends with CR LF, the last one included.
is_crlf() {
    [ -s "$1" ] && [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ] &&
        ! grep -qv $'\r$' "$1"
}

# Equal texts, or a failure that shows the difference.
same() {  # label expected actual
    [ "$2" = "$3" ] || fail "$1 differs:"$'\n'"$(diff <(echo "$2") <(echo "$3"))"
}

step "Release build in build-package"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMLIST_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the CMake cache"
same "--version" "romlist $version" "$("$build/romlist" --version)"
same "top entry of packaging/debian/changelog" "$version" \
    "$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)"
"$build/romlist" --help | tail -n 1 | grep -q 'man romlist$' || fail "--help does not end by pointing at man romlist"

step "cpack -G DEB"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >"$tmp/cpack" 2>&1) || { cat "$tmp/cpack"; fail "cpack -G DEB"; }
deb=$build/romlist_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$build"/*.deb 2>/dev/null)"

step "lintian"
status=0
lintian --fail-on error,warning --display-info "$deb" >"$tmp/lintian" 2>&1 || status=$?
sed '/^running with root privileges/d' "$tmp/lintian"
[ "$status" -eq 0 ] || fail "lintian status $status"
! grep -q '^[EW]: ' "$tmp/lintian" || fail "lintian reports an error or warning"

step "package fields and files"
same "Section" utils "$(dpkg-deb -f "$deb" Section)"
same "Version" "$version" "$(dpkg-deb -f "$deb" Version)"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends not computed: $(dpkg-deb -f "$deb" Depends)"
same "package contents" "\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/romlist
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/romlist/
-rw-r--r-- root/root ./usr/share/doc/romlist/README.md
-rw-r--r-- root/root ./usr/share/doc/romlist/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/romlist/copyright
-rw-r--r-- root/root ./usr/share/doc/romlist/romlist.cfg
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/romlist.1.gz" \
    "$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3)"

step "unpacked: --version and the demo site"
root=$tmp/root
dpkg-deb -x "$deb" "$root"
# gzip -9n: no name, no time stamp, best compression (header 1f 8b 08 00,
# time 0, 02, 03).
for gz in usr/share/man/man1/romlist.1.gz usr/share/doc/romlist/changelog.gz; do
    same "gzip header of $gz" 1f8b08000000000002 "$(od -An -tx1 -N 9 "$root/$gz" | tr -d ' \n')"
done
same "unpacked --version" "romlist $version" "$("$root/usr/bin/romlist" --version)"
is_crlf "$root/usr/share/doc/romlist/romlist.cfg" || fail "the example romlist.cfg is not CR LF"
demo/run_demo.sh "$root/usr/bin/romlist" "$build/demo/make_farea" demo "$tmp/site" >"$tmp/demo" ||
    { cat "$tmp/demo"; fail "demo run from the package"; }
grep -q '^Finished!$' "$tmp/demo" || fail "demo run did not finish"
# demo/site/areas.txt puts records 5 on CD 1, 2 3 8 on CD 2, 4 7 on CD 3,
# none on CD 4; the purge takes cd12.lst and CD3.LST and keeps cd0.lst.
lists=$tmp/site/BBS/LISTS
same "demo lists" "cd0.lst cd1.lst cd2.lst cd3.lst" "$(cd "$lists" && echo *)"
for expect in "cd0.lst:keep me" "cd1.lst:5" "cd2.lst:2|3|8" "cd3.lst:4|7"; do
    name=${expect%%:*}
    IFS='|' read -ra lines <<<"${expect#*:}"
    cmp -s <(printf '%s\r\n' "${lines[@]}") "$lists/$name" || fail "demo list $name is not: ${lines[*]}"
done

step "man page"
page=$root/usr/share/man/man1/romlist.1.gz
zcat "$page" | cmp -s - "$build/man/romlist.1" || fail "packaged man page differs from the built one"
MANWIDTH=80 man -l --warnings=w "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l failed"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err"; fail "man -l warns"; }
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
    grep -qx "$section" "$tmp/man.txt" || fail "man page lacks the section $section"
done
grep -q "^romlist $version " "$tmp/man.txt" || fail "man page footer does not show romlist $version"
for roff in man/romlist.1.in "$build/man/romlist.1"; do
    mandoc -T lint "$roff" >"$tmp/lint" 2>&1 || { cat "$tmp/lint"; fail "mandoc -T lint $roff"; }
    [ ! -s "$tmp/lint" ] || { cat "$tmp/lint"; fail "mandoc -T lint $roff"; }
    groff -ww -z -man "$roff" 2>"$tmp/lint" || { cat "$tmp/lint"; fail "groff on $roff"; }
    [ ! -s "$tmp/lint" ] || { cat "$tmp/lint"; fail "groff warns on $roff"; }
done
# Every exit status and error number of the README's tables has its entry.
for number in $(sed -n 's/^| \([0-9][0-9, ]*\) |.*/\1/p' README.md | tr ',' ' '); do
    grep -Eq "^ +([0-9]+, )*$number(,| |\$)" "$tmp/man.txt" || fail "man page has no entry for $number"
done

step "cmake --install"
expected_tree="bin
bin/romlist 755
share
share/doc
share/doc/romlist
share/doc/romlist/LICENSE 644
share/doc/romlist/README.md 644
share/doc/romlist/romlist.cfg 644
share/man
share/man/man1
share/man/man1/romlist.1 644"
tree() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P\n' \) -o -printf '%P %m\n' | sort); }
DESTDIR=$tmp/dest cmake --install "$build" --prefix /opt/romlist >/dev/null
same "DESTDIR tree" "opt
opt/romlist" "$(cd "$tmp/dest" && find . -mindepth 1 -maxdepth 2 -printf '%P\n' | sort)"
same "DESTDIR install" "$expected_tree" "$(tree "$tmp/dest/opt/romlist")"
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
same "prefix install" "$expected_tree" "$(tree "$tmp/prefix")"
for pair in "README.md:README.md" "LICENSE:LICENSE" "packaging/romlist.cfg:romlist.cfg"; do
    cmp -s "${pair%%:*}" "$tmp/prefix/share/doc/romlist/${pair#*:}" || fail "installed ${pair#*:} differs"
done
cmp -s "$build/man/romlist.1" "$tmp/prefix/share/man/man1/romlist.1" || fail "installed man page differs"

windows=${1:-${ROMLIST_WINDOWS_BUILD:-}}
if [ -z "$windows" ] && [ -f build-windows/romlist.exe ]; then windows=build-windows; fi
if [ -z "$windows" ]; then
    step "Windows zip: skipped, no Windows build (give its directory or set ROMLIST_WINDOWS_BUILD)"
    echo "package.sh: all packaging checks passed"
    exit 0
fi

step "cpack -G ZIP in $windows"
for tool in unzip wine; do
    command -v "$tool" >/dev/null || fail "missing $tool (see the package list at the top of this script)"
done
windows=$(cd "$windows" && pwd)
[ -f "$windows/romlist.exe" ] || fail "no romlist.exe in $windows"
[ -f "$windows/CPackConfig.cmake" ] || fail "$windows is not a configured build"
rm -f "$windows"/romlist-*.zip
(cd "$windows" && cpack -G ZIP >"$tmp/cpack" 2>&1) || { cat "$tmp/cpack"; fail "cpack -G ZIP"; }
zip=$windows/romlist-$version-win64.zip
[ -f "$zip" ] || fail "no $(basename "$zip"); made: $(ls "$windows"/*.zip 2>/dev/null)"
top=romlist-$version-win64
same "zip contents" "$top/LICENSE.txt
$top/README.txt
$top/romlist.cfg
$top/romlist.exe" "$(unzip -Z1 "$zip" | grep -v '/$' | sort)"
unzip -q "$zip" -d "$tmp/zip"
for text in README.txt LICENSE.txt romlist.cfg; do
    is_crlf "$tmp/zip/$top/$text" || fail "$text in the zip is not CR LF throughout"
done
tr -d '\r' <"$tmp/zip/$top/README.txt" | cmp -s - README.md || fail "README.txt is not README.md"
tr -d '\r' <"$tmp/zip/$top/LICENSE.txt" | cmp -s - LICENSE || fail "LICENSE.txt is not LICENSE"

step "romlist.exe --version under Wine"
export WINEPREFIX=$build/wine-prefix WINEDEBUG=-all
out=$(wine "$tmp/zip/$top/romlist.exe" --version 2>"$tmp/wine.err") ||
    { cat "$tmp/wine.err"; fail "romlist.exe --version under Wine"; }
same "romlist.exe --version" "romlist $version" "$(tr -d '\r' <<<"$out")"

echo "package.sh: all packaging checks passed"

#!/usr/bin/env bash
# The checks of a release made by packaging/release.sh: SHA256SUMS; each
# Debian package (lintian, fields, files, the unpacked program on the demo
# site, the arm64 one under QEMU with Debian's arm64 libraries); the build
# flags against dpkg-buildflags; the systemd units; the man page; what
# `cmake --install` puts where; the Windows zip and its program under Wine.
# Installs nothing; exits non-zero on the first failure.
#
#   bash packaging/check_release.sh DIR     DIR as release.sh made it
#
# Needs (Debian packages): dpkg-dev lintian qemu-user man-db mandoc
#   groff-base gzip systemd unzip wine wine64, and the arm64 libraries
#   release.sh needs.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: check_release.sh DIR" >&2; exit 2; }
out=$(cd "$1" && pwd)
build=$out/amd64
artifacts=$out/artifacts

fail() { echo "check_release.sh: FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cmake dpkg-deb dpkg-buildflags dpkg-parsechangelog lintian qemu-aarch64 man mandoc groff gzip \
            systemd-analyze readelf unzip wine sha256sum; do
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

step "version"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in the CMake cache"
same "--version" "romlist $version" "$("$build/romlist" --version)"
same "top entry of packaging/debian/changelog" "$version" \
    "$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)"
"$build/romlist" --help | tail -n 1 | grep -q 'man romlist$' || fail "--help does not end by pointing at man romlist"

step "SHA256SUMS"
zip=romlist-$version-win64.zip
same "artifacts" "romlist-$version-win64.zip
romlist_${version}_amd64.deb
romlist_${version}_arm64.deb
SHA256SUMS" "$(cd "$artifacts" && ls -1 | LC_ALL=C sort -f)"
same "files in SHA256SUMS" "romlist-$version-win64.zip
romlist_${version}_amd64.deb
romlist_${version}_arm64.deb" "$(awk '{ print $2 }' "$artifacts/SHA256SUMS" | LC_ALL=C sort -f)"
(cd "$artifacts" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the artifacts"

# The flags Debian builds its own packages with, for ARCH, all in the
# compile command of every product source: hardening, format checks and
# -Wdate-time. The optimisation level, debug information and the build
# path map are the build type's business.
check_flags() {  # arch, build directory
    local wanted commands count flag
    wanted="$(DEB_HOST_ARCH=$1 DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)"
    wanted+=" $(DEB_HOST_ARCH=$1 DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)"
    commands=$(grep -E '"command": .* -c [^ ]*/src/[^ ]*\.cpp"' "$2/compile_commands.json") ||
        fail "$1: no product sources in $2/compile_commands.json"
    count=$(wc -l <<<"$commands")
    for flag in $wanted; do
        case "$flag" in -g | -O* | -ffile-prefix-map=* | -fdebug-prefix-map=*) continue ;; esac
        [ "$(grep -c -F -e " $flag " <<<"$commands")" -eq "$count" ] ||
            fail "$1: $flag (dpkg-buildflags) is not in every compile command of $2"
    done
}

# The Debian package for ARCH; RUNNER starts a program of that architecture.
check_deb() {  # arch, machine as readelf shows it, build directory, runner
    local arch=$1 machine=$2 dir=$3 runner=$4
    local deb=$artifacts/romlist_${version}_${arch}.deb root=$tmp/root-$arch
    step "$arch: lintian"
    local status=0
    lintian --fail-on error,warning,info,pedantic --pedantic --display-info "$deb" >"$tmp/lintian" 2>&1 || status=$?
    sed -i '/^running with root privileges/d' "$tmp/lintian"
    cat "$tmp/lintian"
    [ "$status" -eq 0 ] || fail "$arch: lintian status $status"
    [ ! -s "$tmp/lintian" ] || fail "$arch: lintian reports something"

    step "$arch: fields and files"
    same "$arch: Architecture" "$arch" "$(dpkg-deb -f "$deb" Architecture)"
    same "$arch: Section" utils "$(dpkg-deb -f "$deb" Section)"
    same "$arch: Version" "$version" "$(dpkg-deb -f "$deb" Version)"
    # The C library's package at the least version the program's symbols
    # need on that architecture (the C++ runtime is linked in).
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    same "$arch: Depends packages" "libc6" \
        "$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | sort | tr '\n' ' ' | sed 's/ $//')"
    [[ "$depends" =~ ^(lib[a-z0-9.+-]+\ \(\>=\ [0-9][0-9.]*\)(,\ |$))+$ ]] ||
        fail "$arch: Depends is not a list of versioned packages: $depends"
    same "$arch: package contents" "\
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/romlist
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/romlist/
-rw-r--r-- root/root ./usr/share/doc/romlist/README.md
-rw-r--r-- root/root ./usr/share/doc/romlist/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/romlist/copyright
drwxr-xr-x root/root ./usr/share/doc/romlist/examples/
-rw-r--r-- root/root ./usr/share/doc/romlist/examples/romlist@.path
-rw-r--r-- root/root ./usr/share/doc/romlist/examples/romlist@.service
-rw-r--r-- root/root ./usr/share/doc/romlist/examples/romlist@.timer
-rw-r--r-- root/root ./usr/share/doc/romlist/romlist.cfg
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/romlist
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/romlist.1.gz" \
        "$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort -k3)"

    step "$arch: the program and its build flags"
    dpkg-deb -x "$deb" "$root"
    local program=$root/usr/bin/romlist
    same "$arch: ELF machine" "$machine" "$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')"
    ! readelf -S -W "$program" | grep -q ' \.comment ' || fail "$arch: the packaged program has a .comment section"
    check_flags "$arch" "$dir"

    step "$arch: unpacked --version and the demo site"
    # gzip -9n: no name, no time stamp, best compression (header 1f 8b 08 00,
    # time 0, 02, 03).
    for gz in usr/share/man/man1/romlist.1.gz usr/share/doc/romlist/changelog.gz; do
        same "$arch: gzip header of $gz" 1f8b08000000000002 "$(od -An -tx1 -N 9 "$root/$gz" | tr -d ' \n')"
    done
    for text in romlist@.service romlist@.timer romlist@.path; do
        cmp -s "packaging/systemd/$text" "$root/usr/share/doc/romlist/examples/$text" || fail "$arch: packaged $text differs"
    done
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$runner" "$program" >"$tmp/romlist-$arch"
    chmod +x "$tmp/romlist-$arch"
    same "$arch: unpacked --version" "romlist $version" "$("$tmp/romlist-$arch" --version)"
    is_crlf "$root/usr/share/doc/romlist/romlist.cfg" || fail "$arch: the example romlist.cfg is not CR LF"
    local site=$tmp/site-$arch
    demo/run_demo.sh "$tmp/romlist-$arch" "$build/demo/make_farea" demo "$site" >"$tmp/demo" ||
        { cat "$tmp/demo"; fail "$arch: demo run from the package"; }
    grep -q '^Finished!$' "$tmp/demo" || fail "$arch: demo run did not finish"
    # demo/site/areas.txt puts records 5 on CD 1, 2 3 8 on CD 2, 4 7 on CD 3,
    # none on CD 4; the purge takes cd12.lst and CD3.LST and keeps cd0.lst.
    local lists=$site/BBS/LISTS name lines expect
    same "$arch: demo lists" "cd0.lst cd1.lst cd2.lst cd3.lst" "$(cd "$lists" && echo *)"
    for expect in "cd0.lst:keep me" "cd1.lst:5" "cd2.lst:2|3|8" "cd3.lst:4|7"; do
        name=${expect%%:*}
        IFS='|' read -ra lines <<<"${expect#*:}"
        cmp -s <(printf '%s\r\n' "${lines[@]}") "$lists/$name" || fail "$arch: demo list $name is not: ${lines[*]}"
    done
}

check_deb amd64 "Advanced Micro Devices X86-64" "$build" env
# QEMU starts the program's own loader, /lib/ld-linux-aarch64.so.1, and it
# takes the libraries of Debian's arm64 packages, those Depends names.
check_deb arm64 AArch64 "$out/arm64" qemu-aarch64
root=$tmp/root-amd64

step "systemd units"
# As a site installs them: copied to /etc/systemd/system, a site's instance
# named for its directory, the package's program and man page in place.
mkdir -p "$root/etc/systemd/system" "$root/usr/lib/systemd"
cp "$root"/usr/share/doc/romlist/examples/romlist@.* "$root/etc/systemd/system/"
cp -r /usr/lib/systemd/system "$root/usr/lib/systemd/"
instance=$(systemd-escape --path /srv/bbs/BBS)
status=0
MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" \
    "romlist@$instance.service" "romlist@$instance.timer" "romlist@$instance.path" >"$tmp/verify" 2>&1 || status=$?
cat "$tmp/verify"
[ "$status" -eq 0 ] || fail "systemd-analyze verify status $status"
[ ! -s "$tmp/verify" ] || fail "systemd-analyze verify reports something"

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
share/doc/romlist/examples
share/doc/romlist/examples/romlist@.path 644
share/doc/romlist/examples/romlist@.service 644
share/doc/romlist/examples/romlist@.timer 644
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

step "Windows zip"
top=romlist-$version-win64
same "zip contents" "$top/LICENSE.txt
$top/README.txt
$top/romlist.cfg
$top/romlist.exe" "$(unzip -Z1 "$artifacts/$zip" | grep -v '/$' | sort)"
unzip -q "$artifacts/$zip" -d "$tmp/zip"
for text in README.txt LICENSE.txt romlist.cfg; do
    is_crlf "$tmp/zip/$top/$text" || fail "$text in the zip is not CR LF throughout"
done
tr -d '\r' <"$tmp/zip/$top/README.txt" | cmp -s - README.md || fail "README.txt is not README.md"
tr -d '\r' <"$tmp/zip/$top/LICENSE.txt" | cmp -s - LICENSE || fail "LICENSE.txt is not LICENSE"

step "romlist.exe --version under Wine"
export WINEPREFIX=$out/windows/wine-prefix WINEDEBUG=-all
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap stop_wine EXIT
out_text=$(wine "$tmp/zip/$top/romlist.exe" --version 2>"$tmp/wine.err" </dev/null) ||
    { cat "$tmp/wine.err"; fail "romlist.exe --version under Wine"; }
same "romlist.exe --version" "romlist $version" "$(tr -d '\r' <<<"$out_text")"

echo "check_release.sh: all release checks passed"

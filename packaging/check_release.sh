#!/usr/bin/env bash
# The checks of a release made by packaging/release.sh: SHA256SUMS; the
# time stamps of every artifact (SOURCE_DATE_EPOCH, the last commit's
# time); each Debian package (lintian, fields, files, the unpacked program
# on the demo site, the arm64 one under QEMU with Debian's arm64
# libraries); the build flags against dpkg-buildflags; the systemd units
# (verify, the start timeout, the refusal to run as root, the sandbox's
# score and its system calls); the man page; what `cmake --install` puts
# where; each static tarball, its program run on the demo site in an empty
# root; the licence notices against what the programs contain; the Windows
# zip, the version resource of its program, and the program under Wine on
# the demo site. Installs nothing; exits non-zero on the first failure.
#
#   bash packaging/check_release.sh DIR     DIR as release.sh made it
#
# Needs (Debian packages): dpkg-dev lintian qemu-user man-db mandoc
#   groff-base gzip systemd unzip wine wine64 strace qemu-user-static
#   binutils-mingw-w64-x86-64 git, and the arm64 libraries release.sh
#   needs. The empty-root runs need root (chroot); they are skipped, and
#   say so, otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 1 ] || { echo "usage: check_release.sh DIR" >&2; exit 2; }
out=$(cd "$1" && pwd)
build=$out/amd64
artifacts=$out/artifacts

fail() { echo "check_release.sh: FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

for tool in cmake dpkg-deb dpkg-buildflags dpkg-parsechangelog lintian qemu-aarch64 man mandoc groff gzip \
            systemd-analyze readelf unzip wine sha256sum strace qemu-aarch64-static git \
            x86_64-w64-mingw32-objdump x86_64-w64-mingw32-nm; do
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
tarballs="romlist-$version-linux-aarch64.tar.gz
romlist-$version-linux-x86_64.tar.gz"
same "artifacts" "$tarballs
romlist-$version-win64.zip
romlist_${version}_amd64.deb
romlist_${version}_arm64.deb
SHA256SUMS" "$(cd "$artifacts" && ls -1 | LC_ALL=C sort -f)"
same "files in SHA256SUMS" "$tarballs
romlist-$version-win64.zip
romlist_${version}_amd64.deb
romlist_${version}_arm64.deb" "$(awk '{ print $2 }' "$artifacts/SHA256SUMS" | LC_ALL=C sort -f)"
(cd "$artifacts" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the artifacts"

step "time stamps: the last commit's"
# Every member of every archive, at every level, and the Windows program's
# own time stamp are SOURCE_DATE_EPOCH, the time of the last commit (the
# zip's as unzip shows it: from each entry's Unix time field).
epoch=$(git log -1 --format=%ct)
stamp=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
tar_times() {  # label, tar file (compressed or not)
    local times
    times=$(TZ=UTC tar -tvf "$2" --full-time | awk '{ print $4, $5 }' | sort -u)
    same "$1: time stamps" "$stamp" "$times"
}
for arch in amd64 arm64; do
    deb=$artifacts/romlist_${version}_${arch}.deb
    mkdir -p "$tmp/ar-$arch"
    (cd "$tmp/ar-$arch" && ar x "$deb")
    same "$arch: ar member times" "$(TZ=UTC LC_ALL=C date -d "@$epoch" '+%b %-d %H:%M %Y')" \
        "$(TZ=UTC LC_ALL=C ar tv "$deb" | awk '{ print $4, $5, $6, $7 }' | sort -u)"
    for member in "$tmp/ar-$arch"/control.tar.* "$tmp/ar-$arch"/data.tar.*; do
        tar_times "$arch: $(basename "$member")" "$member"
    done
done
for tarball in $tarballs; do
    tar_times "$tarball" "$artifacts/$tarball"
done
same "zip entry times" "$(TZ=UTC date -d "@$epoch" '+%Y%m%d.%H%M%S')" \
    "$(TZ=UTC unzip -Z -T "$artifacts/$zip" | awk '/^[-d]/ { print $7 }' | sort -u)"
same "romlist.exe time stamp" "$(TZ=UTC LC_ALL=C date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')" \
    "$(TZ=UTC LC_ALL=C x86_64-w64-mingw32-objdump -p "$out/windows/romlist.exe" | sed -n 's/^Time\/Date[[:space:]]*//p')"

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

# The lists of the demo site that run_demo.sh lays out in SITE: records 5
# on CD 1, 2 3 8 on CD 2, 4 7 on CD 3, none on CD 4 (demo/site/areas.txt);
# the purge takes cd12.lst and CD3.LST and keeps cd0.lst.
# With a third argument, "any-case", the names are compared in small
# letters: under Wine a file renamed over an entry of another spelling
# (cd3.lst over CD3.LST) keeps the old entry's, and Windows finds it by
# either.
check_demo_lists() {  # label, site directory [any-case]
    local lists=$2/BBS/LISTS name lines expect entry entries=0
    local -A spelt=()   # each name as compared, and the entry it stands for
    for entry in "$lists"/*; do
        entry=${entry##*/} entries=$((entries + 1))
        if [ "${3:-}" = any-case ]; then spelt[$(tr 'A-Z' 'a-z' <<<"$entry")]=$entry; else spelt[$entry]=$entry; fi
    done
    same "$1: demo lists" "cd0.lst cd1.lst cd2.lst cd3.lst" "$(printf '%s\n' "${!spelt[@]}" | LC_ALL=C sort | paste -sd ' ')"
    same "$1: demo list entries" 4 "$entries"
    for expect in "cd0.lst:keep me" "cd1.lst:5" "cd2.lst:2|3|8" "cd3.lst:4|7"; do
        name=${spelt[${expect%%:*}]}
        IFS='|' read -ra lines <<<"${expect#*:}"
        cmp -s <(printf '%s\r\n' "${lines[@]}") "$lists/$name" || fail "$1: demo list $name is not: ${lines[*]}"
    done
}

# The units installed in DIR for the program in BINDIR: the timer and path
# units as they are, the service starting BINDIR/romlist.
check_units() {  # label, unit directory, bindir
    local text
    for text in romlist@.timer romlist@.path; do
        cmp -s "packaging/systemd/$text" "$2/$text" || fail "$1: installed $text differs"
    done
    sed "s|@ROMLIST_BINDIR@|$3|g" packaging/systemd/romlist@.service.in | cmp -s - "$2/romlist@.service" ||
        fail "$1: installed romlist@.service is not the one for $3/romlist"
    same "$1: ExecStart" "ExecStart=$3/romlist" "$(grep '^ExecStart=' "$2/romlist@.service")"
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
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/systemd/
drwxr-xr-x root/root ./usr/lib/systemd/system/
-rw-r--r-- root/root ./usr/lib/systemd/system/romlist@.path
-rw-r--r-- root/root ./usr/lib/systemd/system/romlist@.service
-rw-r--r-- root/root ./usr/lib/systemd/system/romlist@.timer
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/romlist/
-rw-r--r-- root/root ./usr/share/doc/romlist/README.md
-rw-r--r-- root/root ./usr/share/doc/romlist/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/romlist/copyright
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
    check_units "$arch: package" "$root/usr/lib/systemd/system" /usr/bin
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$runner" "$program" >"$tmp/romlist-$arch"
    chmod +x "$tmp/romlist-$arch"
    same "$arch: unpacked --version" "romlist $version" "$("$tmp/romlist-$arch" --version)"
    is_crlf "$root/usr/share/doc/romlist/romlist.cfg" || fail "$arch: the example romlist.cfg is not CR LF"
    local site=$tmp/site-$arch
    demo/run_demo.sh "$tmp/romlist-$arch" "$build/demo/make_farea" demo "$site" >"$tmp/demo" ||
        { cat "$tmp/demo"; fail "$arch: demo run from the package"; }
    grep -q '^Finished!$' "$tmp/demo" || fail "$arch: demo run did not finish"
    check_demo_lists "$arch: package" "$site"
}

check_deb amd64 "Advanced Micro Devices X86-64" "$build" env
# QEMU starts the program's own loader, /lib/ld-linux-aarch64.so.1, and it
# takes the libraries of Debian's arm64 packages, those Depends names.
check_deb arm64 AArch64 "$out/arm64" qemu-aarch64
root=$tmp/root-amd64

step "systemd units"
# Enabled as a site enables them, in the package's unit directory, with
# the README's drop-in for the site; the package's program and man page
# in place, and the shell every system has.
units=$root/usr/lib/systemd/system
instance=$(systemd-escape --path /srv/bbs/BBS)
service=romlist@$instance.service
dropin=$root/etc/systemd/system/$service.d
mkdir -p "$dropin"
sed -n '/^    \[Service\]$/,/^$/p' README.md | sed 's/^    //; /^$/d' >"$dropin/site.conf"
same "the README's drop-in" "[Service]
User=sysop
Environment=DOS_DRIVE_C=/srv/bbs
ReadWritePaths=/srv/bbs/BBS/LISTS" "$(cat "$dropin/site.conf")"
cp -rn /usr/lib/systemd/system/. "$units/"
mkdir -p "$root/bin"
cp /bin/sh "$root/bin/sh"
status=0
MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" \
    "$service" "romlist@$instance.timer" "romlist@$instance.path" >"$tmp/verify" 2>&1 || status=$?
cat "$tmp/verify"
[ "$status" -eq 0 ] || fail "systemd-analyze verify status $status"
[ ! -s "$tmp/verify" ] || fail "systemd-analyze verify reports something"

# A run that waits on a lock that never frees is stopped: a start timeout
# (a oneshot service has none by default) that ends it before the next
# night's timer.
timeout=$(sed -n 's/^TimeoutStartSec=//p' "$units/romlist@.service")
[ -n "$timeout" ] || fail "romlist@.service has no TimeoutStartSec="
timeout_us=$(systemd-analyze timespan "$timeout" | sed -n 's/^ *μs: *//p')
[[ "$timeout_us" =~ ^[0-9]{1,11}$ ]] && [ "$timeout_us" -gt 0 ] && [ "$timeout_us" -lt 86400000000 ] ||
    fail "romlist@.service: TimeoutStartSec=$timeout is not a time between 0 and a day"
echo "TimeoutStartSec=$timeout"

# The sandbox, as systemd-analyze rates it with the site's drop-in.
exposure() {  # unit file or name, systemd-analyze options...
    local unit=$1
    shift
    systemd-analyze security --offline=true --no-pager "$@" "$unit" 2>&1 |
        sed -n 's/^→ Overall exposure level for .*: \([0-9.]*\) .*/\1/p'
}
score=$(exposure "$service" --root="$root")
[ -n "$score" ] || fail "systemd-analyze security gives no exposure level for $service"
echo "exposure with the README's drop-in: $score; without: $(exposure "$units/romlist@.service")"
awk -v s="$score" 'BEGIN { exit !(s <= 1.5) }' ||
    fail "systemd-analyze security rates $service $score, above 1.5"

# Without User= the site's run would be root's: the start is refused, in
# words that name the cure; as any other user it goes on.
pre=$(sed -n 's/^ExecStartPre=\/bin\/sh -c //p' "$units/romlist@.service")
[ -n "$pre" ] || fail "romlist@.service has no ExecStartPre= check of its user"
pre=${pre#\'}
pre=${pre%\'}
pre=${pre//\$\$/\$}
pre=${pre//%n/$service}
if [ "$(id -u)" -eq 0 ]; then
    status=0
    sh -c "$pre" >"$tmp/pre.out" 2>"$tmp/pre.err" || status=$?
    [ "$status" -ne 0 ] || fail "romlist@.service's ExecStartPre lets root run"
    grep -q "^$service: refusing to run as root: .*systemctl edit $service.*User=" "$tmp/pre.err" ||
        fail "romlist@.service's refusal does not name the drop-in: $(cat "$tmp/pre.err")"
    echo "refused as root: $(cat "$tmp/pre.err")"
    setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c "$pre" ||
        fail "romlist@.service's ExecStartPre stops a run of another user"
else
    sh -c "$pre" || fail "romlist@.service's ExecStartPre stops a run of user $(id -un)"
    echo "SKIPPED: the refusal to run as root is checked only when run as root"
fi

# Every system call of a run, its check and its start fits the unit's
# SystemCallFilter= lines (an allow list, then lists taken away).
syscalls() {  # a filter's names and groups; groups expanded
    local name
    for name in "$@"; do
        case "$name" in
            @*) syscalls $(systemd-analyze syscall-filter --no-pager "$name" | sed -n '2,$p' | sed 's/^ *//; /^#/d; /^$/d') ;;
            *) echo "$name" ;;
        esac
    done
}
allowed=$(syscalls $(sed -n 's/^SystemCallFilter=\([^~].*\)/\1/p' "$units/romlist@.service") | sort -u)
denied=$(syscalls $(sed -n 's/^SystemCallFilter=~//p' "$units/romlist@.service") | sort -u)
[ -n "$allowed" ] || fail "romlist@.service has no SystemCallFilter= allow list"
printf '#!/bin/sh\nexec strace -f -qq -o "%s" "%s" "$@"\n' "$tmp/strace.log" "$root/usr/bin/romlist" >"$tmp/romlist-strace"
chmod +x "$tmp/romlist-strace"
demo/run_demo.sh "$tmp/romlist-strace" "$build/demo/make_farea" demo "$tmp/site-strace" >/dev/null ||
    fail "the demo run under strace"
strace -f -qq -o "$tmp/strace-pre.log" sh -c "$pre" 2>/dev/null || true
used=$(cat "$tmp/strace.log" "$tmp/strace-pre.log" | sed -n 's/^[0-9]* *\([a-z0-9_]*\)(.*/\1/p' | sort -u)
[ -n "$used" ] || fail "strace saw no system call of the run"
outside=$(comm -23 <(echo "$used") <(comm -23 <(echo "$allowed") <(echo "$denied")))
[ -z "$outside" ] || fail "system calls of a run outside romlist@.service's filter: $(echo $outside)"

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

# The cron lines of the README and the man page name the program in full,
# where the Debian package installs it: cron's PATH is /usr/bin:/bin.
for text in README.md "$tmp/man.txt"; do
    line=$(grep -E '^ *30 3 \* \* \* ' "$text") || fail "$text has no cron line"
    program=$(sed -E 's/.* DOS_DRIVE_C=[^ ]* ([^ ]*) .*/\1/' <<<"$line")
    [[ "$program" == /* ]] || fail "the cron line of $text names the program without its path: $program"
    [ -x "$root$program" ] || fail "the cron line of $text names $program, which the package does not install"
done

step "cmake --install"
expected_tree="bin
bin/romlist 755
lib
lib/systemd
lib/systemd/system
lib/systemd/system/romlist@.path 644
lib/systemd/system/romlist@.service 644
lib/systemd/system/romlist@.timer 644
share
share/doc
share/doc/romlist
share/doc/romlist/LICENSE 644
share/doc/romlist/README.md 644
share/doc/romlist/THIRD-PARTY-NOTICES 644
share/doc/romlist/romlist.cfg 644
share/man
share/man/man1
share/man/man1/romlist.1 644"
tree() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P\n' \) -o -printf '%P %m\n' | sort); }
DESTDIR=$tmp/dest cmake --install "$build" --prefix /opt/romlist >/dev/null
same "DESTDIR tree" "opt
opt/romlist" "$(cd "$tmp/dest" && find . -mindepth 1 -maxdepth 2 -printf '%P\n' | sort)"
same "DESTDIR install" "$expected_tree" "$(tree "$tmp/dest/opt/romlist")"
check_units "DESTDIR install" "$tmp/dest/opt/romlist/lib/systemd/system" /opt/romlist/bin
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
same "prefix install" "$expected_tree" "$(tree "$tmp/prefix")"
check_units "prefix install" "$tmp/prefix/lib/systemd/system" "$tmp/prefix/bin"
for pair in "README.md:README.md" "LICENSE:LICENSE" "packaging/romlist.cfg:romlist.cfg" \
            "packaging/THIRD-PARTY-NOTICES:THIRD-PARTY-NOTICES"; do
    cmp -s "${pair%%:*}" "$tmp/prefix/share/doc/romlist/${pair#*:}" || fail "installed ${pair#*:} differs"
done
cmp -s "$build/man/romlist.1" "$tmp/prefix/share/man/man1/romlist.1" || fail "installed man page differs"

# The static tarball for ARCH: its files; a program that needs nothing at
# run time, not even a C library, run on the demo site in an empty root
# (a directory that holds only the program and the site; the ARM one
# under QEMU, its static build copied in).
check_tarball() {  # arch as named, machine as readelf shows it, emulator or ""
    local arch=$1 machine=$2 emulator=$3 top=romlist-$version-linux-$1
    step "tarball $top.tar.gz"
    same "$arch: tarball contents" "\
drwxr-xr-x root/root $top/
-rw-r--r-- root/root $top/LICENSE
-rw-r--r-- root/root $top/README.md
-rw-r--r-- root/root $top/THIRD-PARTY-NOTICES
-rwxr-xr-x root/root $top/romlist
-rw-r--r-- root/root $top/romlist.1" \
        "$(tar -tvzf "$artifacts/$top.tar.gz" --numeric-owner | awk '{ sub("0/0", "root/root", $2); print $1, $2, $6 }' | sort -k3)"
    local unpacked=$tmp/tarball-$arch
    mkdir -p "$unpacked"
    tar -xzf "$artifacts/$top.tar.gz" -C "$unpacked"
    local program=$unpacked/$top/romlist text
    for text in README.md LICENSE packaging/THIRD-PARTY-NOTICES; do
        cmp -s "$text" "$unpacked/$top/$(basename "$text")" || fail "$arch: $(basename "$text") in the tarball differs"
    done
    cmp -s "$build/man/romlist.1" "$unpacked/$top/romlist.1" || fail "$arch: the tarball's man page differs"
    same "$arch: tarball ELF machine" "$machine" "$(readelf -h "$program" | sed -n 's/^ *Machine: *//p')"
    ! readelf -l -W "$program" | grep -q 'INTERP' || fail "$arch: the tarball's program asks for a dynamic loader"
    ! readelf -d -W "$program" | grep -q '(NEEDED)' ||
        fail "$arch: the tarball's program needs shared libraries: $(readelf -d -W "$program" | grep '(NEEDED)')"
    ! readelf -S -W "$program" | grep -q ' \.comment ' || fail "$arch: the tarball's program has a .comment section"

    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIPPED: $arch: the run in an empty root needs root (chroot); run as root to check it"
        return
    fi
    # The root is the demo site itself, the directory a run starts in
    # (chroot starts the program in the new root), C: its top.
    local jail=$tmp/jail-$arch run=(/romlist) expected="BBS romlist romlist.cfg"
    demo/run_demo.sh true "$build/demo/make_farea" demo "$jail" >/dev/null || true
    cp "$program" "$jail/romlist"
    if [ -n "$emulator" ]; then
        cp "$(command -v "$emulator")" "$jail/qemu"
        run=(/qemu /romlist)
        expected="BBS qemu romlist romlist.cfg"
    fi
    same "$arch: files of the empty root" "$expected" "$(cd "$jail" && echo *)"
    same "$arch: --version in the empty root" "romlist $version" "$(env -i "$(command -v chroot)" "$jail" "${run[@]}" --version)"
    local status=0
    env -i DOS_DRIVE_C=/ "$(command -v chroot)" "$jail" "${run[@]}" >"$tmp/jail-$arch.out" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$tmp/jail-$arch.out"; fail "$arch: the run in the empty root ended with status $status"; }
    grep -q '^Finished!' "$tmp/jail-$arch.out" || fail "$arch: the run in the empty root did not finish"
    check_demo_lists "$arch: empty root" "$jail"
}
check_tarball x86_64 "Advanced Micro Devices X86-64" ""
check_tarball aarch64 AArch64 qemu-aarch64-static

step "Windows zip"
top=romlist-$version-win64
same "zip contents" "$top/LICENSE.txt
$top/README.md
$top/README.txt
$top/THIRD-PARTY-NOTICES.txt
$top/romlist.cfg.example
$top/romlist.exe" "$(unzip -Z1 "$artifacts/$zip" | grep -v '/$' | sort)"
unzip -q "$artifacts/$zip" -d "$tmp/zip"
zipped=$tmp/zip/$top
for text in README.txt README.md LICENSE.txt THIRD-PARTY-NOTICES.txt romlist.cfg.example; do
    is_crlf "$zipped/$text" || fail "$text in the zip is not CR LF throughout"
done
for pair in "packaging/windows/README.txt:README.txt" "README.md:README.md" "LICENSE:LICENSE.txt" \
            "packaging/THIRD-PARTY-NOTICES:THIRD-PARTY-NOTICES.txt" "packaging/romlist.cfg:romlist.cfg.example"; do
    tr -d '\r' <"$zipped/${pair#*:}" | cmp -s - <(tr -d '\r' <"${pair%%:*}") || fail "${pair#*:} in the zip is not ${pair%%:*}"
done
# The Windows guide: every exit status and error number of the README's
# tables with its line, and each thing a Windows user needs.
for number in $(sed -n 's/^| \([0-9][0-9, ]*\) |.*/\1/p' README.md | tr ',' ' '); do
    grep -Eq "^  ([0-9]+, )*$number(,| )" "$zipped/README.txt" || fail "README.txt has no line for error $number"
done
for topic in "romlist.cfg.example" "DOS_DRIVE_" "romlist --check" "schtasks /Create" "Start in:" "README.md"; do
    grep -qF -- "$topic" "$zipped/README.txt" || fail "README.txt does not tell of $topic"
done

step "romlist.exe: version resource and image version"
exe=$zipped/romlist.exe
IFS=. read -r major minor patch <<<"$version"
# VS_FIXEDFILEINFO: its signature and structure version, then the file and
# product versions as two 32-bit words each (major.minor, patch.0).
le16() { printf '%02x%02x' $(($1 & 255)) $(($1 >> 8)); }
fixed="bd04effe00000100$(le16 "$minor")$(le16 "$major")0000$(le16 "$patch")"
fixed+="$(le16 "$minor")$(le16 "$major")0000$(le16 "$patch")"
od -An -tx1 -v "$exe" | tr -d ' \n' | grep -q "$fixed" ||
    fail "romlist.exe has no version resource of $version (VS_FIXEDFILEINFO)"
# The strings of its StringFileInfo, each name followed by its value.
strings -el "$exe" >"$tmp/exe-strings"
resource_value() { grep -A1 -x "$1" "$tmp/exe-strings" | sed -n 2p; }
same "romlist.exe ProductName" romlist "$(resource_value ProductName)"
same "romlist.exe ProductVersion" "$version" "$(resource_value ProductVersion)"
same "romlist.exe FileVersion" "$version" "$(resource_value FileVersion)"
same "romlist.exe OriginalFilename" romlist.exe "$(resource_value OriginalFilename)"
resource_value FileDescription | grep -q 'CD lists' || fail "romlist.exe has no FileDescription"
resource_value LegalCopyright | grep -q 'MIT licence' || fail "romlist.exe's LegalCopyright names no licence"
same "romlist.exe image version" "$major $minor" \
    "$(x86_64-w64-mingw32-objdump -p "$exe" | awk '/^MajorImageVersion/ { a = $2 } /^MinorImageVersion/ { b = $2 } END { print a, b }')"

step "licence notices"
# The notices each artifact carries name every library its program
# contains, known from the program's own symbols (the unstripped builds).
notices_cover() {  # label, notices file, symbol list, then "symbol pattern=>text" pairs
    local label=$1 notices=$2 symbols=$3 pair
    shift 3
    for pair in "$@"; do
        grep -Eq -- "${pair%%=>*}" "$symbols" || fail "$label: no symbol ${pair%%=>*} in the program (the check is out of date)"
        grep -qF -- "${pair#*=>}" "$notices" || fail "$label: its notices lack ${pair#*=>}"
    done
}
runtime="GCC RUNTIME LIBRARY EXCEPTION"
nm -C "$build/romlist" >"$tmp/amd64.sym"
nm -C "$build/static/romlist" >"$tmp/static.sym"
x86_64-w64-mingw32-nm -C "$out/windows/romlist.exe" >"$tmp/exe.sym"
notices_cover "the Debian packages" "$root/usr/share/doc/romlist/copyright" "$tmp/amd64.sym" \
    " [TW] std::__throw_=>$runtime"
notices_cover "the Linux tarballs" "$tmp/tarball-x86_64/romlist-$version-linux-x86_64/THIRD-PARTY-NOTICES" "$tmp/static.sym" \
    " [TW] std::__throw_=>$runtime" " [TW] __libc_start_main\$=>The GNU C Library" \
    " [TW] __libc_start_main\$=>GNU LESSER GENERAL PUBLIC LICENSE"
notices_cover "the zip" "$zipped/THIRD-PARTY-NOTICES.txt" "$tmp/exe.sym" \
    " [TW] std::__throw_=>$runtime" " [TW] pthread_mutex_lock\$=>winpthreads" \
    " [TW] mainCRTStartup\$=>MinGW-w64 runtime"

step "romlist.exe under Wine: --version and the demo site"
export WINEPREFIX=$out/windows/wine-prefix WINEDEBUG=-all
stop_wine() { wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$tmp"; }
trap stop_wine EXIT
out_text=$(wine "$exe" --version 2>"$tmp/wine.err" </dev/null) ||
    { cat "$tmp/wine.err"; fail "romlist.exe --version under Wine"; }
same "romlist.exe --version" "romlist $version" "$(tr -d '\r' <<<"$out_text")"
# The demo site as a Windows site: C: is its directory, given to the
# program as the Windows path Wine shows it under (Z: is /).
printf '#!/bin/sh\nexec wine "%s" "$@" </dev/null\n' "$exe" >"$tmp/romlist-wine"
chmod +x "$tmp/romlist-wine"
site=$tmp/site-wine
mkdir -p "$site"
demo/run_demo.sh true "$build/demo/make_farea" demo "$site" >/dev/null || true
status=0
(cd "$site" && DOS_DRIVE_C="Z:${site//\//\\}" wine "$exe" </dev/null >"$tmp/wine-demo.out" 2>"$tmp/wine-demo.err") || status=$?
[ "$status" -eq 0 ] || { cat "$tmp/wine-demo.out" "$tmp/wine-demo.err"; fail "romlist.exe on the demo site under Wine: status $status"; }
tr -d '\r' <"$tmp/wine-demo.out" | grep -q '^Finished!$' || fail "romlist.exe on the demo site did not finish"
[ ! -s "$tmp/wine-demo.err" ] || { cat "$tmp/wine-demo.err"; fail "romlist.exe on the demo site wrote to standard error"; }
check_demo_lists "Windows zip" "$site" any-case

echo "check_release.sh: all release checks passed"

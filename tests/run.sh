#!/usr/bin/env bash
# The one test command: checks that every tool the suites need is there,
# then builds and runs every suite and ends with one summary.
#
#   bash tests/run.sh              every suite
#   bash tests/run.sh native fuzz  only those suites
#
# Run as root on Debian it installs what is missing (apt-get); run as any
# other user it installs nothing and, when something is missing, stops at
# once with the apt-get line to run.
set -uo pipefail
cd "$(dirname "$0")/.."

# Each suite: the script that runs it, and what it needs, as
# "package:test" pairs; a test is a command name or an absolute file path.
# A package of another architecture is named "package:arch:test".
declare -A script needs
order=(native sanitize fuzz arm64 windows package)
script[native]=tests/suites/native.sh
needs[native]="cmake:cmake g++:g++ libgtest-dev:/usr/include/gtest/gtest.h tmux:tmux"
script[sanitize]=tests/suites/sanitize.sh
needs[sanitize]="${needs[native]}"
script[fuzz]=tests/suites/fuzz.sh
needs[fuzz]="cmake:cmake clang-16:clang++-16 libclang-rt-16-dev:/usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a"
script[arm64]=tests/suites/arm64.sh
needs[arm64]="cmake:cmake g++-aarch64-linux-gnu:aarch64-linux-gnu-g++ qemu-user:qemu-aarch64 googletest:/usr/src/googletest/CMakeLists.txt tmux:tmux"
script[windows]=tests/suites/windows.sh
needs[windows]="cmake:cmake g++-mingw-w64-x86-64:x86_64-w64-mingw32-g++-posix wine:wine wine64:/usr/lib/wine/wine64 googletest:/usr/src/googletest/CMakeLists.txt tmux:tmux"
# The release: the Debian packages, the static tarballs and the Windows zip,
# each built twice (from two clones) and checked.
script[package]=tests/suites/package.sh
needs[package]="cmake:cmake g++:g++ dpkg-dev:dpkg-shlibdeps lintian:lintian man-db:man mandoc:mandoc groff-base:groff gzip:gzip zip:zip unzip:unzip systemd:systemd-analyze"
needs[package]+=" g++-aarch64-linux-gnu:aarch64-linux-gnu-g++ qemu-user:qemu-aarch64 libc6:arm64:/usr/lib/aarch64-linux-gnu/libc.so.6"
needs[package]+=" g++-mingw-w64-x86-64:x86_64-w64-mingw32-g++-posix wine:wine wine64:/usr/lib/wine/wine64"
needs[package]+=" git:git strace:strace qemu-user-static:qemu-aarch64-static"

chosen=("$@")
[ ${#chosen[@]} -gt 0 ] || chosen=("${order[@]}")
for suite in "${chosen[@]}"; do
    if [ -z "${script[$suite]:-}" ]; then
        echo "run.sh: no suite '$suite' (suites: ${order[*]})" >&2
        exit 2
    fi
done

# What is missing, as Debian package names, in a stable order.
missing=()
for suite in "${chosen[@]}"; do
    for pair in ${needs[$suite]}; do
        package="${pair%:*}" test="${pair##*:}"
        case "$test" in
            /*) [ -e "$test" ] && continue ;;
            *) command -v "$test" >/dev/null 2>&1 && continue ;;
        esac
        [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
    done
done
# Architectures dpkg must be told of first, for packages such as libc6:arm64.
architectures=()
for package in "${missing[@]}"; do
    [[ "$package" == *:* ]] || continue
    arch=${package##*:}
    [ "$arch" = "$(dpkg --print-architecture)" ] && continue
    dpkg --print-foreign-architectures | grep -qx "$arch" && continue
    [[ " ${architectures[*]} " == *" $arch "* ]] || architectures+=("$arch")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "run.sh: missing: ${missing[*]}" >&2
        for arch in "${architectures[@]}"; do
            echo "run.sh: add the architecture first:  sudo dpkg --add-architecture $arch" >&2
        done
        echo "run.sh: install them first:  sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
        exit 3
    fi
    for arch in "${architectures[@]}"; do
        echo "run.sh: adding the architecture $arch"
        dpkg --add-architecture "$arch" || exit 3
    done
    echo "run.sh: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q "${missing[@]}" || exit 3
fi

# Every suite runs, even after one failed; the summary tells them apart.
passed=0 failed=0 summary=()
for suite in "${chosen[@]}"; do
    echo "=== suite $suite"
    start=$SECONDS
    if bash "${script[$suite]}"; then
        outcome=passed passed=$((passed + 1))
    else
        outcome=FAILED failed=$((failed + 1))
    fi
    summary+=("$(printf '  %-10s %-7s %5d s' "$suite" "$outcome" $((SECONDS - start)))")
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
echo "suites: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

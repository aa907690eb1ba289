#!/usr/bin/env bash
# Which product lines the fuzz targets reach: builds them once more with
# clang's source coverage, replays each target's corpus (the seeds, and the
# corpus a smoke run grew in FUZZ_WORK when there is one) and prints the
# line coverage of src/ for each target and for all of them together.
#
#   tests/fuzz/coverage.sh                         every target
#   FUZZ_TARGETS="run check" tests/fuzz/coverage.sh
#
# The compiler is FUZZ_CXX (default clang++-16); llvm-profdata and llvm-cov
# of the same version must be on PATH.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
work="${FUZZ_WORK:-$top/build-fuzz}"
build="$work/coverage"
cxx="${FUZZ_CXX:-clang++-16}"
version="$("$cxx" -dumpversion | cut -d. -f1)"
profdata="llvm-profdata-$version"
cov="llvm-cov-$version"
read -r -a targets <<<"${FUZZ_TARGETS:-config names record run check console}"

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

profiles=()
objects=()
for target in "${targets[@]}"; do
    corpora=("$here/corpus/$target")
    [ -d "$work/corpus/$target" ] && corpora+=("$work/corpus/$target")
    rm -f "$build/$target"-*.profraw
    LLVM_PROFILE_FILE="$build/$target-%p.profraw" "$build/${target}_fuzzer" -runs=0 "${corpora[@]}" \
        >"$build/$target.replay.log" 2>&1
    "$profdata" merge -sparse "$build/$target"-*.profraw -o "$build/$target.profdata"
    profiles+=("$build/$target.profdata")
    objects+=(-object "$build/${target}_fuzzer")
    echo "$target: $("$cov" report "$build/${target}_fuzzer" -instr-profile="$build/$target.profdata" \
        "$top/src" | awk '$1 == "TOTAL" {print "lines", $8 - $9, "of", $8, "reached (" $10 ")"}')"
done
"$profdata" merge -sparse "${profiles[@]}" -o "$build/all.profdata"
echo "together:"
# shellcheck disable=SC2068
"$cov" report ${objects[@]:1} -instr-profile="$build/all.profdata" "$top/src"

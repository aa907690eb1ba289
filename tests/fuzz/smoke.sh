#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on a copy of its seed
# corpus, all side by side, for FUZZ_SECONDS seconds (30 by default).
# Exits non-zero when a target crashes, leaks, runs out of memory or takes
# longer than 10 s on one input; the input that did it is kept under the work
# directory (FUZZ_WORK, build-fuzz at the top of the checkout by default). The repository's
# corpus is never written.
#
#   tests/fuzz/smoke.sh                      the CI smoke run
#   FUZZ_SECONDS=3600 tests/fuzz/smoke.sh    a longer run
#   FUZZ_TARGETS="run check" tests/fuzz/smoke.sh   only those targets
#
# The compiler is FUZZ_CXX, else the newest clang++ found; it must be clang 15
# or later (older ones cannot compile std::source_location with this
# libstdc++; Debian: apt-get install clang-16 libclang-rt-16-dev).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
seconds="${FUZZ_SECONDS:-30}"
work="${FUZZ_WORK:-$(cd "$here/../.." && pwd)/build-fuzz}"
build="$work/build"

cxx="${FUZZ_CXX:-}"
if [ -z "$cxx" ]; then
    for candidate in clang++-19 clang++-18 clang++-17 clang++-16 clang++-15 clang++; do
        if command -v "$candidate" >/dev/null; then cxx="$candidate"; break; fi
    done
fi
if [ -z "$cxx" ]; then
    echo "smoke.sh: no clang++ found (Debian: apt-get install clang-16 libclang-rt-16-dev)" >&2
    exit 1
fi
major="$("$cxx" -dumpversion | cut -d. -f1)"
if [ "$major" -lt 15 ]; then
    echo "smoke.sh: $cxx is clang $major; the targets need clang 15 or later (Debian: clang-16 libclang-rt-16-dev)" >&2
    exit 1
fi

cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" >/dev/null

# The seeds themselves first: each must pass as it is.
ctest --test-dir "$build" --output-on-failure

# FUZZ_TARGETS picks some of them, e.g. FUZZ_TARGETS="run check".
read -r -a targets <<<"${FUZZ_TARGETS:-config names record run check console}"
declare -A options=(
    [config]="-dict=$here/config.dict -max_len=20000"
    [names]="-dict=$here/names.dict -max_len=300"
    [record]="-max_len=4400"
    [run]="-dict=$here/config.dict -max_len=4000"
    [check]="-dict=$here/config.dict -max_len=4000"
    [console]="-max_len=2000"
)
declare -A pids=()
for target in "${targets[@]}"; do
    corpus="$work/corpus/$target"
    artifacts="$work/artifacts/$target"
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    cp "$here/corpus/$target/"* "$corpus/"
    # Paths are absolute: a target works in a scratch directory of its own.
    # shellcheck disable=SC2086
    "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 ${options[$target]} -artifact_prefix="$artifacts/" "$corpus" \
        >"$work/$target.log" 2>&1 &
    pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
    if wait "${pids[$target]}"; then
        echo "fuzz $target: $(grep -m1 -E '^Done [0-9]+ runs' "$work/$target.log" || echo done)"
    else
        failed=1
        echo "fuzz $target: FAILED (log $work/$target.log)"
        grep -E 'ERROR|SUMMARY|property broken|Test unit written' "$work/$target.log" || tail -n 20 "$work/$target.log"
        for input in "$work/artifacts/$target/"*; do
            [ -e "$input" ] && echo "  reproduce: $build/${target}_fuzzer $input"
        done
    fi
done
exit "$failed"

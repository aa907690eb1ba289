#!/usr/bin/env bash
# Times whole romlist runs beside the floor program (bench/floor.cpp) on
# generated sites, checks the growth with records and CDs, and runs the
# microbenchmarks. Builds its own Release binaries first.
#
#   bash bench/run.sh            everything (about eight minutes)
#   bash bench/run.sh --no-micro without the microbenchmarks
#
# Environment: ROMLIST_BENCH_DIR (default /tmp/romlist-bench, no spaces) holds
# the build, the sites and the results; RUNS (default 3) is the number of
# timed runs of each program per round (ten times as many on the typical
# site, whose runs last milliseconds), ROUNDS (default 8) the rounds, taken
# in alternating order so that a noisy spell hits both programs alike.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
work=${ROMLIST_BENCH_DIR:-/tmp/romlist-bench}
base_runs=${RUNS:-3}
rounds=${ROUNDS:-8}
micro=1
[ "${1:-}" = "--no-micro" ] && micro=0

# --- tools -----------------------------------------------------------------
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v jq >/dev/null || need+=(jq)
[ -x /usr/bin/time ] || need+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ ${#need[@]} -gt 0 ] && command -v apt-get >/dev/null && [ "$(id -u)" = 0 ]; then
    echo "== installing ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null && apt-get install -y -q "${need[@]}" >/dev/null || true
fi
timer=hyperfine
if ! command -v hyperfine >/dev/null || ! command -v jq >/dev/null; then
    timer=time
    echo "== hyperfine or jq missing: timing with /usr/bin/time instead"
fi
[ -x /usr/bin/time ] || { echo "bench: /usr/bin/time is missing" >&2; exit 1; }

# --- build -----------------------------------------------------------------
build=$work/build
mkdir -p "$work"
targets=(romlist romlist_floor romlist_make_site)
[ $micro = 1 ] && targets+=(romlist_microbench)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMLIST_TESTS=OFF -DROMLIST_BENCH=ON &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
romlist=$build/romlist
floor=$build/bench/romlist_floor
make_site=$build/bench/romlist_make_site

# --- one measurement ---------------------------------------------------------

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mean() { awk '{ s += $1 } END { print s / NR }'; }

# The site for RECORDS x CDS, made once; its old lists are laid again before
# every timed run.
site_for() {
    local site=$work/site-$1x$2
    if [ ! -f "$site/.made" ]; then
        rm -rf "$site"
        "$make_site" "$site" "$1" "$2"
        touch "$site/.made"
    fi
    echo "$site"
}

# Peak RSS in KiB of CMD run in SITE after PREPARE, the largest of three runs.
peak_rss() {
    local site=$1 prepare=$2; shift 2
    local best=0 kib
    for _ in 1 2 3; do
        $prepare
        kib=$(cd "$site" && /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1)
        [ "$kib" -gt "$best" ] && best=$kib
    done
    echo "$best"
}

# Times romlist and the floor on RECORDS x CDS; appends one line to $rows:
# records cds  rl_median rl_user rl_sys rl_rss  fl_median fl_user fl_sys fl_rss
measure() {
    local records=$1 cds=$2 site out
    local runs=$base_runs
    [ "$records" -le 2000 ] && runs=$((base_runs * 10))
    site=$(site_for "$records" "$cds")
    out=$work/times-${records}x${cds}
    rm -rf "$out" && mkdir -p "$out"
    local prepare="$make_site --lists $site $records $cds"
    local floorcmd="$floor $site/bbs/mwork/farea.dat $site/bbs/lists $cds"
    export DOS_DRIVE_C=$site

    # The lists must come out alike.
    $prepare && (cd "$site" && "$romlist" >"$out/romlist.out") && cp -r "$site/bbs/lists" "$out/lists-romlist"
    $prepare && $floorcmd >"$out/floor.out"
    if ! cmp -s "$out/romlist.out" "$out/floor.out" || ! diff -r -q "$out/lists-romlist" "$site/bbs/lists" >/dev/null; then
        echo "bench: romlist and the floor disagree on ${records}x${cds}" >&2
        exit 1
    fi
    rm -rf "$out/lists-romlist"

    for round in $(seq 1 "$rounds"); do
        local order=(romlist floor)
        [ $((round % 2)) = 0 ] && order=(floor romlist)
        if [ $timer = hyperfine ]; then
            local args=()
            for name in "${order[@]}"; do
                if [ "$name" = romlist ]; then args+=(-n romlist "$romlist"); else args+=(-n floor "$floorcmd"); fi
            done
            (cd "$site" && hyperfine -N --style none --warmup 1 --runs "$runs" --prepare "$prepare" \
                --export-json "$out/round$round.json" "${args[@]}" >/dev/null 2>"$out/round$round.err")
            for name in romlist floor; do
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .times[]' "$out/round$round.json" >>"$out/$name.wall"
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .user' "$out/round$round.json" >>"$out/$name.user"
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .system' "$out/round$round.json" >>"$out/$name.sys"
            done
        else
            for name in "${order[@]}"; do
                for _ in $(seq 1 "$runs"); do
                    $prepare
                    if [ "$name" = romlist ]; then
                        (cd "$site" && /usr/bin/time -f "%e %U %S" "$romlist" 2>>"$out/$name.time" >/dev/null)
                    else
                        /usr/bin/time -f "%e %U %S" $floorcmd 2>>"$out/$name.time" >/dev/null
                    fi
                done
            done
            for name in romlist floor; do
                awk '{ print $1 }' "$out/$name.time" >"$out/$name.wall"
                awk '{ print $2 }' "$out/$name.time" >"$out/$name.user"
                awk '{ print $3 }' "$out/$name.time" >"$out/$name.sys"
            done
        fi
    done

    local line="$records $cds"
    for name in romlist floor; do
        local rss
        if [ "$name" = romlist ]; then rss=$(peak_rss "$site" "$prepare" "$romlist"); else rss=$(peak_rss "$site" "$prepare" $floorcmd); fi
        line+=" $(median <"$out/$name.wall") $(mean <"$out/$name.user") $(mean <"$out/$name.sys") $rss"
    done
    echo "$line" >>"$rows"
    echo "   ${records} x ${cds}: $(echo "$line" | awk '{ printf "romlist %.1f ms, floor %.1f ms, ratio %.3f", $3 * 1000, $7 * 1000, $3 / $7 }')"
}

# --- the runs ------------------------------------------------------------------
results=$work/results.md
rows=$work/rows.sizes
: >"$rows"
echo "== sites (romlist and floor, $rounds rounds of $base_runs runs each, ten times as many at 2000 records)"
measure 2000 60
measure 32767 9999
measure 262144 9999

growth=$work/rows.growth
rows=$growth
: >"$rows"
echo "== growth"
measure 32768 4999
measure 32768 9998
measure 65536 4999

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

{
    echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores ($(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)),"
    echo "Linux $(uname -r), $(df -T "$work" | awk 'NR == 2 { print $2 }') under $work; timer: $timer,"
    echo "$rounds rounds of $base_runs runs per program ($((base_runs * 10)) on the typical site); wall is the"
    echo "median, user and sys the mean."
    echo
    echo "| records x CDs | program | wall ms | user ms | sys ms | peak RSS MiB | wall ratio |"
    echo "|---|---|---:|---:|---:|---:|---:|"
    while read -r r c rw ru rs rm fw fu fs fm; do
        echo "| $r x $c | romlist | $(ms "$rw") | $(ms "$ru") | $(ms "$rs") | $(mib "$rm") | $(awk -v a="$rw" -v b="$fw" 'BEGIN { printf "%.2f", a / b }') |"
        echo "| | floor | $(ms "$fw") | $(ms "$fu") | $(ms "$fs") | $(mib "$fm") | |"
    done <"$work/rows.sizes"
    echo
    echo "Growth (wall medians, ms):"
    echo
    echo "| records x CDs | romlist | floor | romlist / floor |"
    echo "|---|---:|---:|---:|"
    while read -r r c rw _ _ _ fw _; do
        echo "| $r x $c | $(ms "$rw") | $(ms "$fw") | $(awk -v a="$rw" -v b="$fw" 'BEGIN { printf "%.2f", a / b }') |"
    done <"$growth"
    echo
    awk '{ t[NR] = $3; f[NR] = $7 } END {
        printf "- doubling the CDs (32768 x 4999 -> 9998): romlist x%.2f, floor x%.2f\n", t[2] / t[1], f[2] / f[1]
        printf "- doubling the records (32768 -> 65536 x 4999): romlist x%.2f, floor x%.2f\n", t[3] / t[1], f[3] / f[1]
    }' "$growth"
    awk '{ t[NR] = $3; f[NR] = $7 } END {
        printf "- eight times the records (32767 -> 262144 x 9999): romlist x%.2f, floor x%.2f\n", t[3] / t[2], f[3] / f[2]
    }' "$work/rows.sizes"
} >"$results"
echo
cat "$results"

if [ $micro = 1 ]; then
    echo
    echo "== microbenchmarks"
    (cd "$work" && "$build/bench/romlist_microbench" 2>&1 | tee "$work/microbench.txt")
fi

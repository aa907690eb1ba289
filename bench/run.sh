#!/usr/bin/env bash
# Times whole romlist runs beside the two floor programs (bench/floor.cpp,
# bench/physical_floor.cpp) on generated sites, checks the growth with
# records and CDs, and runs the microbenchmarks. Builds its own Release
# binaries first.
#
#   bash bench/run.sh            everything (about twelve minutes)
#   bash bench/run.sh --no-micro without the microbenchmarks
#
# Environment: ROMLIST_BENCH_DIR (default /tmp/romlist-bench, no spaces) holds
# the build, the sites and the results; RUNS (default 3) is the number of
# timed runs of each program per round, ROUNDS (default 8) the rounds (ten
# times as many on the typical site, whose runs last milliseconds), taken
# in turning order so that a noisy spell hits every program alike.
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
command -v valgrind >/dev/null || need+=(valgrind)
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
targets=(romlist romlist_floor romlist_physical_floor romlist_make_site)
[ $micro = 1 ] && targets+=(romlist_microbench)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DROMLIST_TESTS=OFF -DROMLIST_BENCH=ON &&
       cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
romlist=$build/romlist
floor=$build/bench/romlist_floor
physical=$build/bench/romlist_physical_floor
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

# User-space instructions of one run of CMD in SITE after PREPARE (callgrind):
# exact where the kernel's user time is sampled at its clock ticks.
instructions() {
    local site=$1 prepare=$2; shift 2
    $prepare
    (cd "$site" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/^==[0-9]*== Collected : *\([0-9]*\).*/\1/p')
}

# The programs timed, in the order of the rows: romlist, the two floors, and
# the physical floor with the system calls of the names rules.
programs=(romlist floor physical rules)

# The command line of program NAME on SITE with CDS CDs.
command_of() {
    case $1 in
        romlist) echo "$romlist" ;;
        floor) echo "$floor $2/bbs/mwork/farea.dat $2/bbs/lists $3" ;;
        physical) echo "$physical $2/bbs/mwork/farea.dat $2/bbs/lists $3" ;;
        rules) echo "$physical --names-rules $2/bbs/mwork/farea.dat $2/bbs/lists $3" ;;
    esac
}

# Times romlist and the floor programs on RECORDS x CDS; appends one line to $rows:
# records cds, then for each of $programs: median user sys rss.
measure() {
    local records=$1 cds=$2 site out name
    # The typical site's runs last milliseconds: ten times as many rounds,
    # so that the machine's drift over seconds reaches every program alike.
    local runs=$base_runs site_rounds=$rounds
    [ "$records" -le 2000 ] && site_rounds=$((rounds * 10))
    site=$(site_for "$records" "$cds")
    out=$work/times-${records}x${cds}
    rm -rf "$out" && mkdir -p "$out"
    local prepare="$make_site --lists $site $records $cds"
    export DOS_DRIVE_C=$site

    # The console and the lists must come out alike.
    $prepare && (cd "$site" && "$romlist" >"$out/romlist.out") && cp -r "$site/bbs/lists" "$out/lists-romlist"
    for name in floor physical rules; do
        $prepare && $(command_of $name "$site" "$cds") >"$out/$name.out"
        if ! cmp -s "$out/romlist.out" "$out/$name.out" || ! diff -r -q "$out/lists-romlist" "$site/bbs/lists" >/dev/null; then
            echo "bench: romlist and $name disagree on ${records}x${cds}" >&2
            exit 1
        fi
    done
    rm -rf "$out/lists-romlist"

    for round in $(seq 1 "$site_rounds"); do
        # Each round starts with the next program in turn.
        local order=() first=$(( (round - 1) % ${#programs[@]} )) i
        for i in $(seq 0 $(( ${#programs[@]} - 1 ))); do order+=("${programs[$(( (first + i) % ${#programs[@]} ))]}"); done
        if [ $timer = hyperfine ]; then
            local args=()
            for name in "${order[@]}"; do args+=(-n "$name" "$(command_of "$name" "$site" "$cds")"); done
            (cd "$site" && hyperfine -N --style none --warmup 1 --runs "$runs" --prepare "$prepare" \
                --export-json "$out/round$round.json" "${args[@]}" >/dev/null 2>"$out/round$round.err")
            for name in "${programs[@]}"; do
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .times[]' "$out/round$round.json" >>"$out/$name.wall"
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .user' "$out/round$round.json" >>"$out/$name.user"
                jq -r --arg n "$name" '.results[] | select(.command == $n) | .system' "$out/round$round.json" >>"$out/$name.sys"
            done
        else
            for name in "${order[@]}"; do
                for _ in $(seq 1 "$runs"); do
                    $prepare
                    (cd "$site" && /usr/bin/time -f "%e %U %S" $(command_of "$name" "$site" "$cds") 2>>"$out/$name.time" >/dev/null)
                done
            done
            for name in "${programs[@]}"; do
                awk '{ print $1 }' "$out/$name.time" >"$out/$name.wall"
                awk '{ print $2 }' "$out/$name.time" >"$out/$name.user"
                awk '{ print $3 }' "$out/$name.time" >"$out/$name.sys"
            done
        fi
    done

    local line="$records $cds"
    for name in "${programs[@]}"; do
        local rss
        rss=$(peak_rss "$site" "$prepare" $(command_of "$name" "$site" "$cds"))
        line+=" $(median <"$out/$name.wall") $(mean <"$out/$name.user") $(mean <"$out/$name.sys") $rss"
    done
    echo "$line" >>"$rows"
    if [ -n "$counted" ] && command -v valgrind >/dev/null; then
        local counts="$records $cds"
        for name in "${programs[@]}"; do counts+=" $(instructions "$site" "$prepare" $(command_of "$name" "$site" "$cds"))"; done
        echo "$counts" >>"$counted"
    fi
    echo "   ${records} x ${cds}: $(echo "$line" | awk '{ printf "romlist %.1f ms, floor %.1f ms, physical floor %.1f ms, with the names rules %.1f ms; ratios %.3f, %.3f, %.3f", $3 * 1000, $7 * 1000, $11 * 1000, $15 * 1000, $3 / $7, $3 / $11, $3 / $15 }')"
}

# --- the runs ------------------------------------------------------------------
results=$work/results.md
rows=$work/rows.sizes
counted=$work/rows.instructions
: >"$rows"
: >"$counted"
echo "== sites (romlist and the floors, $rounds rounds of $base_runs runs each, ten times as many rounds at 2000 records)"
measure 2000 60
measure 32767 9999
measure 262144 9999

growth=$work/rows.growth
rows=$growth
counted=
: >"$rows"
echo "== growth"
measure 32768 4999
measure 32768 9998
measure 65536 4999

ms() { awk -v s="$1" 'BEGIN { printf "%.1f", s * 1000 }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

{
    echo "Measured $(date -u +%Y-%m-%d) on $(nproc) cores ($(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)),"
    echo "Linux $(uname -r), $(df -T "$work" | awk 'NR == 2 { print $2 }') under $work; timer: $timer,"
    echo "$rounds rounds of $base_runs runs per program ($((rounds * 10)) rounds on the typical site); wall is the"
    echo "median, user and sys the mean. Ratios are romlist's to the program of their row; the last"
    echo "row of a size is the physical floor with the system calls of the names rules."
    # (grep reads to the end: with pipefail an early exit would fail zcat.)
    if zcat /proc/config.gz 2>/dev/null | grep '^CONFIG_TICK_CPU_ACCOUNTING=y' >/dev/null; then
        echo "This kernel splits CPU time into user and sys by sampling at its clock ticks"
        echo "($(zcat /proc/config.gz | sed -n 's/^CONFIG_HZ=//p') a second): a run's split is an estimate, its sum is exact."
    fi
    echo
    echo "| records x CDs | program | wall ms | user ms | sys ms | peak RSS MiB | wall ratio | user ratio |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|"
    while read -r r c rw ru rs rm fw fu fs fm pw pu ps pm nw nu ns nm; do
        echo "| $r x $c | romlist | $(ms "$rw") | $(ms "$ru") | $(ms "$rs") | $(mib "$rm") | | |"
        echo "| | floor | $(ms "$fw") | $(ms "$fu") | $(ms "$fs") | $(mib "$fm") | $(ratio "$rw" "$fw") | $(ratio "$ru" "$fu") |"
        echo "| | physical floor | $(ms "$pw") | $(ms "$pu") | $(ms "$ps") | $(mib "$pm") | $(ratio "$rw" "$pw") | $(ratio "$ru" "$pu") |"
        echo "| | physical floor, names rules' calls | $(ms "$nw") | $(ms "$nu") | $(ms "$ns") | $(mib "$nm") | $(ratio "$rw" "$nw") | $(ratio "$ru" "$nu") |"
    done <"$work/rows.sizes"
    if [ -s "$work/rows.instructions" ]; then
        echo
        echo "User-space instructions of one run (callgrind, millions; the same on every run):"
        echo
        echo "| records x CDs | romlist | floor | physical floor | with the names rules' calls | romlist / floor | romlist / physical | romlist / with the rules' calls |"
        echo "|---|---:|---:|---:|---:|---:|---:|---:|"
        millions() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
        while read -r r c ri fi pi ni; do
            echo "| $r x $c | $(millions "$ri") | $(millions "$fi") | $(millions "$pi") | $(millions "$ni") | $(ratio "$ri" "$fi") | $(ratio "$ri" "$pi") | $(ratio "$ri" "$ni") |"
        done <"$work/rows.instructions"
    fi
    echo
    echo "Growth (wall medians, ms):"
    echo
    echo "| records x CDs | romlist | floor | physical floor | with the names rules' calls | romlist / floor | romlist / physical | romlist / with the rules' calls |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    while read -r r c rw _ _ _ fw _ _ _ pw _ _ _ nw _; do
        echo "| $r x $c | $(ms "$rw") | $(ms "$fw") | $(ms "$pw") | $(ms "$nw") | $(ratio "$rw" "$fw") | $(ratio "$rw" "$pw") | $(ratio "$rw" "$nw") |"
    done <"$growth"
    echo
    awk '{ t[NR] = $3; f[NR] = $7; p[NR] = $11; n[NR] = $15 } END {
        printf "- doubling the CDs (32768 x 4999 -> 9998): romlist x%.2f, floor x%.2f, physical floor x%.2f, with the names rules x%.2f\n", t[2] / t[1], f[2] / f[1], p[2] / p[1], n[2] / n[1]
        printf "- doubling the records (32768 -> 65536 x 4999): romlist x%.2f, floor x%.2f, physical floor x%.2f, with the names rules x%.2f\n", t[3] / t[1], f[3] / f[1], p[3] / p[1], n[3] / n[1]
    }' "$growth"
    awk '{ t[NR] = $3; f[NR] = $7; p[NR] = $11; n[NR] = $15 } END {
        printf "- eight times the records (32767 -> 262144 x 9999): romlist x%.2f, floor x%.2f, physical floor x%.2f, with the names rules x%.2f\n", t[3] / t[2], f[3] / f[2], p[3] / p[2], n[3] / n[2]
    }' "$work/rows.sizes"
} >"$results"
echo
cat "$results"

if [ $micro = 1 ]; then
    echo
    echo "== microbenchmarks"
    (cd "$work" && "$build/bench/romlist_microbench" 2>&1 | tee "$work/microbench.txt")
fi

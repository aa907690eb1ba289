#!/bin/bash
# The Windows console back end through Wine in a tmux pane of 80 x 25:
# Wine gives the program a console there and draws it on the pane, which is
# read back as a person would see it.
#   console_test.sh CASE WINE_RUN PREFIX ROMLIST_EXE CONSOLE_WRITER_EXE LOCK_HOLDER_EXE
# CASE is three-cds (the screen of a normal run), error-after-progress (a
# report after a progress line, then its line in words), ctrl-c (a break
# mid-run, after the screen has scrolled), glyphs (bytes shown as code page
# 437) or wait (another run holds the list directory). The shell in
# the pane prints "[status N]" where the program left the cursor, followed
# by " modes changed" when the terminal's modes differ from before.
set -u
case_name=$1
wine_run=$2
prefix=$3
romlist=$4
console_writer=$5
lock_holder=$6

site=$(mktemp -d -t romlist-console-XXXXXX)
socket="romlist-console-$$"
holder=
cleanup() {
    rm -f "$site/hold"
    [ -n "$holder" ] && wait "$holder" 2>/dev/null
    tmux -L "$socket" kill-server 2>/dev/null
    rm -rf "$site"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- the pane, cursor at $(tmux -L "$socket" display -p -t 0 '#{cursor_x},#{cursor_y}'):"
    printf '%s\n' "${rows[@]}" | cat -A
    exit 1
}

# FAREA.DAT with one record per CD number given.
write_database() {
    mkdir -p "$site/BASE/MWORK"
    perl -e 'print map { "\0" x 1272 . pack("s<", $_) . "\0" x 2822 } @ARGV' "$@" >"$site/BASE/MWORK/FAREA.DAT"
}

# Starts the program (romlist, or the arguments given) in the pane, from a
# script in the site.
start() {
    local program="'$romlist'"
    [ $# -gt 0 ] && program=$(printf "'%s' " "$@")
    cat >"$site/pane.sh" <<PANE
cd '$site' || exit
before=\$(stty -g)
'$wine_run' '$prefix' $program
marker="[status \$?]"
[ "\$(stty -g)" = "\$before" ] || marker="\$marker modes changed"
printf '%s' "\$marker"
sleep 600
PANE
    tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 "bash '$site/pane.sh'" </dev/null >/dev/null 2>&1 ||
        { echo "FAIL: cannot start tmux"; exit 1; }
}

read_pane() { mapfile -t rows < <(tmux -L "$socket" capture-pane -p -t 0); }

# Waits until the pane shows text matching $1 (an extended regex), for at
# most $2 seconds.
wait_for() {
    local deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        read_pane
        if printf '%s\n' "${rows[@]}" | grep -Eq "$1"; then return 0; fi
        sleep 0.2
    done
    fail "no '$1' on the pane within $2 s"
}

# The pane's rows, trailing blanks removed, against the expected rows; the
# rest of the pane must be blank.
expect_rows() {
    local i=0 want
    for want in "$@"; do
        local got="${rows[i]:-}"
        got="${got%"${got##*[! ]}"}"
        [ "$got" = "$want" ] || fail "row $((i + 1)) is '$got', expected '$want'"
        i=$((i + 1))
    done
    for ((; i < ${#rows[@]}; i++)); do
        [ -z "${rows[i]//[ ]/}" ] || fail "row $((i + 1)) is not blank"
    done
}

mkdir -p "$site/LISTS"
rows=()
case $case_name in
three-cds)
    printf 'BASE\r\nLISTS\r\n3\r\n' >"$site/romlist.cfg"
    write_database 0 2 2 3 7
    start
    wait_for '\[status' 60
    expect_rows "Processing Offline CD # 1" "Processing Offline CD # 2" "Processing Offline CD # 3" "" "" "" \
        "Finished!" "[status 0]"
    [ "$(tmux -L "$socket" display -p -t 0 '#{cursor_flag}')" = 1 ] || fail "the cursor is hidden"
    [ "$(ls "$site/LISTS")" = "$(printf 'cd2.lst\ncd3.lst')" ] || fail "lists: $(ls "$site/LISTS")"
    ;;
error-after-progress)
    # The list directory NüWHERE (81h): once the console is given back, the
    # report's line in words follows, its name in the characters it stands for.
    printf 'BASE\r\nN\x81WHERE\r\n3\r\n' >"$site/romlist.cfg"
    write_database 1
    start
    wait_for '\[status' 60
    [[ "${rows[2]:-}" =~ ^Error\ 76\ at\ pgm-ctr:\ [1-9][0-9]*\ *$ ]] || fail "row 3 is not the report"
    expect_rows "Processing Offline CD # 1" "" "${rows[2]%"${rows[2]##*[! ]}"}" \
        $'romlist: error 76: path not found: N\u00fcWHERE\\cd1.lst' "romlist: no list was changed" "[status 76]"
    ;;
wait)
    # Another run holds LISTS: the wait is told on the window while it
    # lasts; once it ends, the window is that of a run that never waited.
    printf 'BASE\r\nLISTS\r\n3\r\n' >"$site/romlist.cfg"
    write_database 0 2 2 3 7
    touch "$site/hold"
    (cd "$site" && "$wine_run" "$prefix" "$lock_holder" LISTS hold >"$site/holder.out" 2>&1) &
    holder=$!
    for ((i = 0; i < 300; i++)); do grep -q held "$site/holder.out" 2>/dev/null && break; sleep 0.1; done
    grep -q held "$site/holder.out" || fail "the lock holder did not take the lock: $(cat "$site/holder.out")"
    start
    notice="romlist: waiting for another run on the list directory LISTS to end"
    wait_for "^$notice" 60
    sleep 1
    read_pane
    expect_rows "$notice"
    rm -f "$site/hold"
    wait_for '\[status' 60
    expect_rows "Processing Offline CD # 1" "Processing Offline CD # 2" "Processing Offline CD # 3" "" "" "" \
        "Finished!" "[status 0]"
    ;;
ctrl-c)
    printf 'BASE\r\nLISTS\r\n9999\r\n' >"$site/romlist.cfg"
    write_database $(seq 1 9999)
    printf 'old\r\n' >"$site/LISTS/cd1.lst"
    start
    wait_for 'Processing Offline CD # [0-9]{3}' 60
    tmux -L "$socket" send-keys -t 0 C-c
    wait_for '\[status' 60
    last=""
    for row in "${rows[@]}"; do
        [[ "$row" =~ ^Processing\ Offline\ CD\ \#\ ([0-9]+) ]] && last=${BASH_REMATCH[1]}
    done
    printf '%s\n' "${rows[@]}" | grep -q 'Finished!' && fail "the run finished"
    [ -n "$last" ] && [ "$last" -gt 25 ] && [ "$last" -lt 9999 ] || fail "last progress line: '$last'"
    # The screen scrolled: every row above the marker is the progress line
    # before the one below it, and the marker stands on the row below the
    # last. A break honoured at the number leaves that line's text alone.
    # (The terminal under Wine may echo the key, "^C", where the cursor is.)
    # Once the window is given back, the words of the break: the CD it came
    # at, then the line saying that no list changed, above the marker.
    marker_row=-1
    words_row=-1
    for i in "${!rows[@]}"; do
        [[ "${rows[i]}" =~ ^(\^C)?\[status\ 130\] ]] && marker_row=$i
        [[ "${rows[i]}" =~ ^(\^C)?romlist:\ interrupted\ by\ Ctrl\+C ]] && words_row=$i
    done
    [ "$marker_row" -ge 2 ] || fail "no [status 130] at the start of a row"
    [[ "${rows[marker_row - 1]}" =~ ^(\^C)?romlist:\ no\ list\ was\ changed\ *$ ]] ||
        fail "row $marker_row is '${rows[marker_row - 1]}', not the line saying that no list was changed"
    [ "$words_row" -ge 1 ] && [ "$words_row" -lt $((marker_row - 1)) ] || fail "no words of the break above the marker"
    words=""
    for ((i = words_row; i < marker_row - 1; i++)); do words+="${rows[i]%"${rows[i]##*[! ]}"}"; done
    words=${words#^C}
    want_words="romlist: interrupted by Ctrl+C at CD $((last + 1)) of 9999, before the lists were put in place"
    # Spaces aside: a row that ends in one at the wrap is read trimmed.
    [ "${words// /}" = "${want_words// /}" ] || fail "the words are '$words', expected '$want_words'"
    end=$words_row
    [[ "${rows[end - 1]}" =~ ^Processing\ Offline\ CD\ \#\ *$ ]] && end=$((end - 1))
    for ((i = 0; i < end; i++)); do
        want="Processing Offline CD # $((last - end + 1 + i))"
        got="${rows[i]%"${rows[i]##*[! ]}"}"
        [ "$got" = "$want" ] || fail "row $((i + 1)) is '$got', expected '$want'"
    done
    # The old list as it was, and nothing of the run's own.
    [ "$(ls "$site/LISTS")" = "cd1.lst" ] || fail "LISTS holds: $(ls "$site/LISTS" | head -3)"
    [ "$(cat "$site/LISTS/cd1.lst")" = "$(printf 'old\r')" ] || fail "cd1.lst is not the old list"
    ;;
glyphs)
    start "$console_writer" 01023B7FB0DBE1 - 41
    wait_for '\[status' 60
    expect_rows $'\u263A\u263B;\u2302\u2591\u2588\u00DF' "A" "[status 0]"
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"

#!/usr/bin/env bash
# The test command stops at once, naming the package, when a user who may
# not install finds a tool missing: here tmux, hidden from PATH.
#   run_script_test.sh <the checkout's tests/run.sh>
set -euo pipefail
original="$1"

# As root the script runs as user 65534, who must reach the copy: /tmp,
# whatever TMPDIR says.
if [ "$(id -u)" -eq 0 ]; then work="$(mktemp -d -p /tmp)"; else work="$(mktemp -d)"; fi
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A copy the unprivileged user can reach, in a tree of its own: whatever the
# script does, it can touch nothing of the checkout.
mkdir -p "$work/tree/tests" "$work/bin"
cp "$original" "$work/tree/tests/run.sh"
# Every command the check may look for except tmux.
for tool in bash dirname id cmake g++ clang++-16; do
    found="$(command -v "$tool" || true)"
    [ -n "$found" ] && ln -s "$found" "$work/bin/$tool"
done

run=(env -i PATH="$work/bin" HOME="$work" bash "$work/tree/tests/run.sh")
if [ "$(id -u)" -eq 0 ]; then
    # As root the script would install; the user it must stop for is one
    # who may not.
    chmod -R a+rX "$work"
    run=(setpriv --reuid=65534 --regid=65534 --clear-groups "${run[@]}")
fi

status=0
output="$(timeout 60 "${run[@]}" 2>&1)" || status=$?
echo "$output"
fail() { echo "FAIL: $1" >&2; exit 1; }
[ "$status" -eq 3 ] || fail "exit status $status, expected 3"
grep -q "apt-get install.* tmux" <<<"$output" || fail "no apt-get line naming tmux"
[ -z "$(ls -A "$work/tree" | grep -v '^tests$')" ] || fail "it built or wrote something before stopping"
echo "ok: stopped at once, naming tmux"

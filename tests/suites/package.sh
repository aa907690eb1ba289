#!/usr/bin/env bash
# The packaging suite: makes the whole release twice, from two clones of
# this checkout in different directories, and fails unless both give the
# same artifacts, byte for byte, and none of them names the directory it
# was built in. The first clone's release is checked in full
# (packaging/check_release.sh: the Debian packages, the static tarballs in
# an empty root, the notices, the Windows zip, the systemd units); the
# second is only built. The clones hold this checkout as it is, changes
# not yet committed included (committed in the clones with the time of
# the last commit). Everything is kept in build-release/reproduce.
# Exits non-zero when a build warns or a check fails. JOBS sets the
# builds' parallelism (default: nproc).
#
# Needs (Debian packages): cmake g++ dpkg-dev lintian man-db mandoc
#   groff-base gzip systemd zip unzip git strace g++-aarch64-linux-gnu
#   qemu-user qemu-user-static g++-mingw-w64-x86-64 wine wine64, and
#   libc6:arm64 (after dpkg --add-architecture arm64).
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
work=$src/build-release/reproduce

fail() { echo "package.sh: FAIL: $*" >&2; exit 1; }
# A failure of the comparisons below, told at once; the suite fails at its end.
failed=0
failure() { echo "package.sh: FAIL: $*" >&2; failed=1; }
step() { echo "=== $*"; }

# Two directories of different names and depths.
first=$work/first/romlist
second=$work/the-second-clone
rm -rf "$work"
mkdir -p "$(dirname "$first")"

step "clones in $first and $second"
git clone -q --no-hardlinks "$src" "$first"
# The checkout's files as they are: tracked and untracked ones git does
# not ignore; files deleted here are deleted there.
(cd "$first" && git ls-files -z | xargs -0 rm -f)
git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$first"
if [ -n "$(git -C "$first" status --porcelain)" ]; then
    date=$(git log -1 --format=%cI)
    git -C "$first" add -A
    GIT_AUTHOR_DATE=$date GIT_COMMITTER_DATE=$date git -C "$first" \
        -c user.name=package.sh -c user.email=package.sh@romlist.invalid \
        commit -q -m "The checkout's uncommitted changes"
fi
git clone -q --no-hardlinks "$first" "$second"

step "release in $first"
bash "$first/packaging/release.sh"
step "release in $second (built only)"
bash "$second/packaging/release.sh" --no-check

step "the same artifacts from both clones"
sums_first=$first/build-release/artifacts/SHA256SUMS
sums_second=$second/build-release/artifacts/SHA256SUMS
echo "-- $sums_first"
cat "$sums_first"
echo "-- $sums_second"
cat "$sums_second"
cmp -s "$sums_first" "$sums_second" ||
    failure "the two clones give different artifacts: $(diff "$sums_first" "$sums_second" | sed -n 's/^> [0-9a-f]* *//p' | tr '\n' ' ')"

# Each artifact unpacked, every level (the .deb's control files, gzipped
# files inside), then searched for the directories of the clones and of
# this checkout.
step "no artifact names a build directory"
unpack() {  # artifacts directory, target
    local artifacts=$1 into=$2 file
    mkdir -p "$into"
    for file in "$artifacts"/*.deb; do
        dpkg-deb -R "$file" "$into/$(basename "$file")"
    done
    for file in "$artifacts"/*.tar.gz; do
        mkdir -p "$into/$(basename "$file")"
        tar -xzf "$file" -C "$into/$(basename "$file")"
    done
    for file in "$artifacts"/*.zip; do
        unzip -q "$file" -d "$into/$(basename "$file")"
    done
    find "$into" -name '*.gz' -type f -exec gzip -dk {} +
}
for clone in "$first" "$second"; do
    unpacked=$work/unpacked-$(basename "$clone")
    unpack "$clone/build-release/artifacts" "$unpacked"
    for dir in "$first" "$second" "$src"; do
        found=$(grep -r -l -a -F -e "$dir" "$unpacked" || true)
        [ -z "$found" ] || failure "artifacts of $clone name the directory $dir: $(echo ${found//$unpacked\//})"
    done
done
[ "$failed" -eq 0 ] || exit 1
echo "package.sh: both clones give the artifacts of SHA256SUMS above; none names a build directory"

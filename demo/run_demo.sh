#!/usr/bin/env bash
# Lays out the demo site under the build directory, runs romlist in it and
# shows the lists it wrote. Arguments: romlist binary, make_farea binary,
# source demo directory, target site directory.
set -euo pipefail
romlist=$1 make_farea=$2 source=$3 site=$4

rm -rf "$site"
mkdir -p "$site/BBS/MWORK" "$site/BBS/LISTS"
cp "$source/site/romlist.cfg" "$site/romlist.cfg"
"$make_farea" "$source/site/areas.txt" "$site/BBS/MWORK/FAREA.DAT"
# Lists of an earlier run, which the purge removes, and a file it keeps.
printf '9\r\n' > "$site/BBS/LISTS/cd12.lst"
printf '1\r\n' > "$site/BBS/LISTS/CD3.LST"
printf 'keep me\r\n' > "$site/BBS/LISTS/cd0.lst"

echo "== romlist in $site (C: is $site)"
status=0
(cd "$site" && DOS_DRIVE_C="$site" "$romlist") || status=$?
echo "== exit status $status"
echo "== files in C:\\BBS\\LISTS"
for list in "$site"/BBS/LISTS/*; do
    printf -- '-- %s:' "$(basename "$list")"
    tr -d '\r' < "$list" | tr '\n' ' '
    echo
done
exit "$status"

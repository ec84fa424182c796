#!/usr/bin/env bash
# readme-web-files.sh README ZIP: the README's section on the web ZIP names
# every file of it (in backquotes), and only files that it holds.
set -euo pipefail
section=$(sed -n '/^## In a browser/,/^## /p' "$1")
files=$(unzip -Z1 "$2" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort)
status=0
for f in $files; do
  [[ $section == *"\`$f\`"* ]] || { echo "readme-web-files: the README's In a browser names no $f" >&2; status=1; }
done
for f in $(grep -oE '`[a-z-]+\.(html|js|wasm)`' <<<"$section" | tr -d '`' | LC_ALL=C sort -u); do
  grep -qx -- "$f" <<<"$files" || { echo "readme-web-files: the README names $f, which $(basename "$2") lacks" >&2; status=1; }
done
((status == 0)) && echo "readme-web-files: the README names the $(wc -w <<<"$files") files of $(basename "$2")"
exit $status

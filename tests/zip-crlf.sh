#!/usr/bin/env bash
# zip-crlf.sh ZIP FILE...: each FILE of the ZIP's one folder has Windows'
# line ends, CR LF, on every line.
set -euo pipefail
zip=$1
shift
folder=$(unzip -Z1 "$zip" | head -1)
folder=${folder%%/*}
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for f; do
  unzip -p "$zip" "$folder/$f" >"$tmp" || { echo "zip-crlf: $zip has no $f" >&2; exit 1; }
  [[ -s $tmp ]] || { echo "zip-crlf: $f in $zip is empty" >&2; exit 1; }
  # Every line ends in CR, and the file in a line feed.
  bare=$(grep -c -v $'\r$' "$tmp" || true)
  [[ $bare == 0 && $(tail -c 1 "$tmp" | od -An -c | tr -d ' ') == '\n' ]] || {
    echo "zip-crlf: $f in $zip has $bare lines that end without CR" >&2
    exit 1
  }
done
echo "zip-crlf: $* in $(basename "$zip") end their lines in CR LF"

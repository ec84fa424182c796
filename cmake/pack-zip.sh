#!/bin/sh
# pack-zip.sh FOLDER ZIP DATE: packs FOLDER, under its own name, into ZIP,
# the same byte for byte wherever and by whomever it is packed: entries in
# name order, every mode set (directories and programs 755, files 644),
# every time DATE (seconds since 1970) in UTC, no owners or other extra
# fields. FOLDER is left as it is; an empty FOLDER is refused.
set -eu
folder=$1
zip=$2
date=$3
case $date in '' | *[!0-9]*)
  echo "pack-zip.sh: the date \"$date\" is not seconds since 1970" >&2
  exit 1
  ;;
esac
if [ -z "$(find "$folder" -mindepth 1 ! -type d | head -n 1)" ]; then
  echo "pack-zip.sh: $folder holds no files: no ZIP made" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$folder")
cp -R "$folder" "$work/$name"
chmod -R u+rwX,go=u-w "$work/$name"
find "$work/$name" -exec touch -h -d "@$date" {} +
(cd "$work" && find "$name" | LC_ALL=C sort | TZ=UTC0 zip -X -q -9 -@ out.zip)
mv "$work/out.zip" "$zip"

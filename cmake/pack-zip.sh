#!/bin/sh
# pack-zip.sh FOLDER ZIP DATE: packs FOLDER, under its own name, into ZIP,
# the same byte for byte wherever and by whomever it is packed: entries in
# name order, every mode set (directories and programs 755, files 644),
# every time DATE (seconds since 1970) in UTC, no owners or other extra
# fields. FOLDER is left as it is; an empty FOLDER, or one with a name that
# holds a line feed or carriage return, is refused.
set -eu
# shellcheck source=cmake/pack-tree.sh
. "$(dirname "$0")/pack-tree.sh" # scratch, fix
folder=$1
zip=$2
date=$3
# Names that find would take for options.
case $folder in -*) folder=./$folder ;; esac
case $zip in -*) zip=./$zip ;; esac
case $date in '' | *[!0-9]*)
  echo "pack-zip.sh: the date \"$date\" is not seconds since 1970" >&2
  exit 1
  ;;
esac
if [ -z "$(find "$folder" -mindepth 1 ! -type d | head -n 1)" ]; then
  echo "pack-zip.sh: $folder holds no files: no ZIP made" >&2
  exit 1
fi
# zip reads the names one a line, and drops a name that holds a line feed
# or a carriage return: such a name is refused, with \n and \r shown.
lf='
'
cr=$(printf '\r')
odd=$(find "$folder" \( -name "*$lf*" -o -name "*$cr*" \) -print -quit |
  awk 'NR > 1 { printf "\\n" } { gsub(/\r/, "\\r"); printf "%s", $0 }')
if [ -n "$odd" ]; then
  printf 'pack-zip.sh: zip cannot pack a name that holds a line feed or carriage return: "%s": no ZIP made\n' "$odd" >&2
  exit 1
fi
scratch
name=$(basename "$folder")
mkdir "$work/tree"
cp -R "$folder" "$work/tree/$name"
fix "$work/tree/$name" "$date"
# The list first: a pipe from find would take the last command's status.
(cd "$work/tree" && find "./$name" >"$work/found")
sed 's|^\./||' "$work/found" | LC_ALL=C sort >"$work/names"
(cd "$work/tree" && TZ=UTC0 zip -X -q -9 -@ "$work/out.zip" <"$work/names")
mv "$work/out.zip" "$zip"

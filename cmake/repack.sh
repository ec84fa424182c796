#!/bin/sh
# repack.sh PACKAGE DATE [TREE]: packs a package that cpack made (.tar.gz,
# .deb or .zip) again, or a .tar.gz anew from the folder in TREE, so that
# nothing of the packager's machine stays in it: the entries in name order,
# not the file system's; owned by root (0/0); dated DATE (seconds since
# 1970); gzip without a name or time; a .deb's Installed-Size counted as
# dpkg-gencontrol counts it, not from the file system's directory sizes,
# and its members by ar in its deterministic mode; a ZIP's times in UTC,
# without owners. Needs GNU tar.
set -eu
file=$1
date=$2
work=$(mktemp -d "$file.XXXXXX") # beside it, where the packager may write
trap 'rm -rf "$work"' EXIT

# unpack ARCHIVE DIR: a .tar.gz's files, modes as they were.
unpack() {
  mkdir "$2"
  tar -xpzf "$1" -C "$2" --warning=no-timestamp
}
# retar ARCHIVE DIR [new]: ARCHIVE again from DIR, with the same entries,
# or anew with everything in DIR.
retar() {
  if [ "${3-}" = new ]; then
    (cd "$2" && find . -mindepth 1 | sed 's|^\./||') | LC_ALL=C sort >"$work/entries"
  else
    LC_ALL=C tar -tzf "$1" | LC_ALL=C sort >"$work/entries"
  fi
  (cd "$2" && LC_ALL=C tar --no-recursion -T "$work/entries" --format=gnu \
    --owner=root:0 --group=root:0 --mtime="@$date" -cf -) |
    gzip -9n >"$1.new"
  mv "$1.new" "$1"
}

case $file in
*.tar.gz)
  if [ -n "${3-}" ]; then
    retar "$file" "$3" new
  else
    unpack "$file" "$work/files"
    retar "$file" "$work/files"
  fi
  ;;
*.deb)
  mkdir "$work/ar"
  (cd "$work/ar" && ar x "$file")
  unpack "$work/ar/control.tar.gz" "$work/control"
  unpack "$work/ar/data.tar.gz" "$work/data"
  # KiB of each file, rounded up, and one for every other entry.
  size=$(find "$work/data" \( -type f -printf '%s\n' \) -o -printf '1\n' |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
  sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$work/control/control"
  retar "$work/ar/control.tar.gz" "$work/control"
  retar "$work/ar/data.tar.gz" "$work/data"
  members=$(ar t "$file")
  rm "$file"
  # shellcheck disable=SC2086 # one word a member
  (cd "$work/ar" && ar rcD "$file" $members)
  ;;
*.zip)
  mkdir "$work/files"
  (cd "$work/files" && unzip -q "$file")
  chmod -R u+rwX,go=u-w "$work/files"
  find "$work/files" -exec touch -h -d "@$date" {} +
  (cd "$work/files" && find . -mindepth 1 | LC_ALL=C sort | sed 's|^\./||' |
    TZ=UTC0 zip -X -q -9 -@ "$file.new")
  mv "$file.new" "$file"
  ;;
esac

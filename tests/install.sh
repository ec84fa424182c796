#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there: the program answers, and the manual page renders without warnings.
# It installs by component, as packing does, so that install_manifest.txt
# stays the list of what the user's own cmake --install put in place, and
# the component's manifest is put back as it was (ctest runs this test and
# the package test, which packs so too, one at a time).
set -euo pipefail
build=$1
prefix=$(mktemp -d "$build/install-test.XXXXXX") # where programs may run
manifest=$build/install_manifest_Unspecified.txt
saved=$prefix.manifest
pending=1
restore() {
  ((pending)) || return 0
  if [[ -f $saved ]]; then mv -f "$saved" "$manifest"; else rm -f "$manifest"; fi
  pending=0
}
trap 'restore; rm -rf "$prefix"' EXIT

fail() { echo "install: $*" >&2; exit 1; }
[[ ! -f $manifest ]] || cp -p "$manifest" "$saved"
before=$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
installed=$(<"$manifest")
restore
[[ $before == "$(cat "$build/install_manifest.txt" 2>/dev/null || echo none)" ]] ||
  fail "installing into a temporary prefix changed $build/install_manifest.txt"
prog=$prefix/bin/subset-sum-mode
page=$prefix/share/man/man1/subset-sum-mode.1
test -x "$prog"
test -f "$page"

out=$(printf '3 1 2 3' | "$prog"; echo .)
[[ $out == $'2\n3 .' ]] || fail "installed program answered: ${out%.}"

warnings=$(groff -man -ww -z "$page" 2>&1)
[[ -z $warnings ]] || fail "groff: $warnings"
text=$(MANWIDTH=80 man -l "$page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES NOTES; do
  grep -qx "$section" <<<"$text" || fail "no section $section"
done
# The examples show the program's report as it comes, the prompt after it,
# and its tally.
lines=$(sed 's/^ *//' <<<"$text")
example=$(grep -A2 -Fx '$ echo 3 1 2 3 | subset-sum-mode' <<<"$lines")
[[ $example == "\$ echo 3 1 2 3 | subset-sum-mode"$'\n'"${out%.}\$" ]] ||
  fail "the manual's example shows: $example"
tally=$(printf '3 1 2 3' | "$prog" --tally)
example=$(grep -A7 -Fx '$ echo 3 1 2 3 | subset-sum-mode --tally' <<<"$lines")
[[ $example == "\$ echo 3 1 2 3 | subset-sum-mode --tally"$'\n'"$tally" ]] ||
  fail "the manual's tally example shows: $example"
# Paths, file names and the messages' prefix stay whole at any width: each
# appears in the rendered text as often as in the page.
names=$(sed 's/\\%//g; s/\\-/-/g' "$page" |
  grep -oE '/[a-z]+(/[a-z]+)+|memory\.[a-z_]+|MemAvailable|subset-sum-mode:' | sort | uniq -c)
[[ $names == *meminfo* ]] || fail "the page names no /proc/meminfo"
renders=$(mktemp -d)
trap 'rm -rf "$prefix" "$renders"' EXIT
# The command's name, too, wherever it stands, and no word is hyphenated:
# a line may end in a hyphen only where the page has one (groff's
# hyphenation shows as U+2010 in UTF-8, as a hyphen in ASCII).
# (The title line, the page's first, gives the footer, which narrow
# widths cut.)
source=$(sed 's/\\%//g; s/\\-/-/g' "$page")
name_count=$(sed 1d <<<"$source" | grep -oF subset-sum-mode | wc -l)
seq 30 141 | xargs -P 4 -I '{}' sh -c 'MANWIDTH={} man -l "$1" >"$2/{}" 2>&1' _ "$page" "$renders"
for width in $(seq 30 141); do
  text=$(tr -s ' \n' '  ' <"$renders/$width")
  while read -r count name; do
    whole=$({ grep -oF -- "$name" <<<"$text" || true; } | wc -l)
    ((whole == count)) ||
      fail "at $width columns the manual page shows $name whole $whole times of $count"
  done <<<"$names"
  whole=$(sed '1d;$d' "$renders/$width" | tr -s ' \n' '  ' | grep -oF subset-sum-mode | wc -l)
  ((whole == name_count)) ||
    fail "at $width columns the manual page shows its name whole $whole times of $name_count"
  broken=$(LC_ALL=C sed 's/\xe2\x80\x90$/-/' "$renders/$width" |
    awk '{ if (last != "") print last $1; last = "" } / *[[:alnum:]]+-$/ { last = $NF }')
  while read -r word; do
    [[ -z $word || $source == *"${word%%[.,;:)]}"* ]] ||
      fail "at $width columns the manual page hyphenates ${word%%[.,;:)]}"
  done <<<"$broken"
done

# The README's way to remove it again, on this install's manifest, leaves
# nothing behind.
xargs -d '\n' rm <<<"$installed"
left=$(find "$prefix" ! -type d)
[[ -z $left ]] || fail "left after removing what the install's manifest names: $left"
echo "install: program and manual page in place, its examples as the program runs, paths and its name whole and no word hyphenated at 30 to 141 columns, and all gone again"

#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks what lands
# there: the program answers, and the manual page renders without warnings.
set -euo pipefail
build=$1
prefix=$(mktemp -d "$build/install-test.XXXXXX") # where programs may run
trap 'rm -rf "$prefix"' EXIT

fail() { echo "install: $*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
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
seq 30 141 | xargs -P 4 -I '{}' sh -c 'MANWIDTH={} man -l "$1" >"$2/{}" 2>&1' _ "$page" "$renders"
for width in $(seq 30 141); do
  text=$(tr -s ' \n' '  ' <"$renders/$width")
  while read -r count name; do
    whole=$({ grep -oF -- "$name" <<<"$text" || true; } | wc -l)
    ((whole == count)) ||
      fail "at $width columns the manual page shows $name whole $whole times of $count"
  done <<<"$names"
done

# The README's way to remove it again leaves nothing behind.
xargs -d '\n' rm <"$build/install_manifest.txt"
left=$(find "$prefix" ! -type d)
[[ -z $left ]] || fail "left after removing what install_manifest.txt names: $left"
echo "install: program and manual page in place, its examples as the program runs, paths whole at 30 to 141 columns, and all gone again"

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
echo "install: program and manual page in place"

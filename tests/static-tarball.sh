#!/usr/bin/env bash
# static-tarball.sh TARBALL [SOURCE_DATE_EPOCH]: checks a static download:
# it holds the program, the manual page, LICENSE and README.md and nothing
# else, every file dated SOURCE_DATE_EPOCH (if given), and the program is
# statically linked; one for this machine also answers from an empty root,
# where nothing else exists (run as root).
set -euo pipefail
tarball=$1
fail() { echo "static-tarball: $*" >&2; exit 1; }
top=$(basename "$tarball" .tar.gz)
listing=$(tar tzf "$tarball" | sort)
expected=$(printf '%s\n' "$top/LICENSE" "$top/README.md" "$top/bin/" \
  "$top/bin/subset-sum-mode" "$top/share/" "$top/share/man/" \
  "$top/share/man/man1/" "$top/share/man/man1/subset-sum-mode.1" | sort)
[[ $listing == "$expected" ]] || fail "$tarball holds: $listing"
if [[ -n ${2-} ]]; then
  dates=$(TZ=UTC0 tar --full-time -tvzf "$tarball" | awk '{ print $4 " " $5 }' | sort -u)
  [[ $dates == "$(date -u -d "@$2" '+%F %T')" ]] || fail "file times: $dates"
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
tar xzf "$tarball" -C "$dir"
program=$dir/$top/bin/subset-sum-mode
kind=$(file -b "$program")
grep -Eq 'static-pie linked|statically linked' <<<"$kind" || fail "not statically linked: $kind"
echo "static-tarball: $(basename "$tarball") holds a static program ($(grep -Eo 'static-pie linked|statically linked' <<<"$kind")), its manual page, LICENSE and README.md"
if [[ $top == *-linux-x86_64 && $(uname -m) == x86_64 ]]; then
  mkdir "$dir/root"
  cp "$program" "$dir/root/"
  out=$(printf '3 1 2 3' | chroot "$dir/root" /subset-sum-mode; echo .)
  [[ $out == $'2\n3 .' ]] || fail "in an empty root it answered: ${out%.}"
  echo "static-tarball: answers 3 1 2 3 from an empty root: 2, 3"
fi

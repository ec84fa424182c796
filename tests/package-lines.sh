#!/usr/bin/env bash
# package-lines.sh [PRESET...]: tries BUILDING.md's package lines, each in a
# fresh minimal Debian root (SUBSET_SUM_MODE_SUITE, default bookworm, from
# tests/debian-root.sh) with a clone of this commit: apt installs exactly the
# packages that the preset's line names for its workflow (no recommended
# ones), the workflow runs; then the line's test packages are added and the
# test workflow runs. Every preset of the table by default; up to
# SUBSET_SUM_MODE_TRIES (default 4) at once. Needs root, debootstrap and
# Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
suite=${SUBSET_SUM_MODE_SUITE:-bookworm}
tries=${SUBSET_SUM_MODE_TRIES:-4}
work=$(mktemp -d /var/tmp/package-lines-XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
git clone -q "$top" "$work/clone"

# The table's rows: | target | `PRESET` | tested | package | packages |,
# the packages as `BUILD`, then optionally test: `TEST`.
declare -A build=() test=() tested=()
while IFS='|' read -r _ _ name tests _ need _; do
  [[ $name =~ ^\ \`([a-z0-9_-]+)\`\ $ ]] || continue
  name=${BASH_REMATCH[1]}
  [[ $need =~ ^\ \`([^\`]+)\` ]] || { echo "$name: no packages named" >&2; exit 1; }
  build[$name]=${BASH_REMATCH[1]}
  test[$name]=
  tested[$name]=
  if [[ $need =~ test:\ \`([^\`]+)\` ]]; then
    test[$name]=${BASH_REMATCH[1]}
    [[ $tests =~ ^\ \`(test-[a-z0-9_-]+)\` ]] ||
      { echo "$name: test packages, but no test workflow" >&2; exit 1; }
    tested[$name]=${BASH_REMATCH[1]}
  fi
done < <(sed -n '/^| target | build | tested |/,/^$/p' "$top/BUILDING.md")
((${#build[@]})) || {
  echo "BUILDING.md: no row of its package table read (its header must begin | target | build | tested |)" >&2
  exit 1
}
presets=("$@")
((${#presets[@]})) || presets=("${!build[@]}")
for name in "${presets[@]}"; do
  [[ -v build[$name] ]] || { echo "BUILDING.md names no packages for $name" >&2; exit 1; }
done

try() { # PRESET: its line's packages, then its workflows, in a fresh root
  local root=$work/$1 started=$SECONDS
  "$here/debian-root.sh" "$suite" "$root"
  cp -a "$work/clone" "$root/root/subset-sum-mode"
  "$here/in-root.sh" "$root" '
    get() {
      echo "== apt-get install $*"
      DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
    }
    apt-get update -q
    cd /root/subset-sum-mode
    get $2
    echo "== cmake --workflow --preset $1"
    cmake --workflow --preset "$1"
    if [[ -n $3 ]]; then
      get $4
      echo "== cmake --workflow --preset $3"
      cmake --workflow --preset "$3"
    fi
  ' "$1" "${build[$1]}" "${tested[$1]}" "${test[$1]}"
  echo "== $1: passed in $((SECONDS - started)) s"
}
for name in "${presets[@]}"; do
  while (($(jobs -rp | wc -l) >= tries)); do
    wait -n || true
  done
  # Not in a condition, where set -e would not stop a failed try.
  { try "$name" >"$work/$name.log" 2>&1; touch "$work/$name.passed"; } &
done
wait
failed=0
for name in "${presets[@]}"; do
  if [[ -f $work/$name.passed ]]; then
    tail -1 "$work/$name.log"
  else
    failed=1
    echo "== $name: FAILED with the packages of its line; the end of its log:"
    tail -40 "$work/$name.log"
  fi
done
exit "$failed"

#!/usr/bin/env bash
# vm-untried.sh DIR PROGRAM: boots bookworm's kernel (VM_SUITES chooses) as
# tests/vm-cgroup2.sh does, with its kernels in DIR/kernel, but with the
# memory controller off (cgroup_disable=memory), so that no group with a
# limit can be made: the machine must fail, with a row "NOT TRIED" for each
# case it could not try, and still try the case that needs no limit.
set -euo pipefail
[[ $# == 2 ]] || { echo "usage: $0 DIR PROGRAM" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "vm-untried: $*" >&2; exit 1; }
# A folder of its own, so that the console logs of DIR stay the real run's.
mkdir -p "$1/kernel" "$1/apt" "$1/untried"
dir=$(cd "$1/untried" && pwd)
ln -sfn ../kernel "$dir/kernel"
ln -sfn ../apt "$dir/apt"
if VM_SUITES=${VM_SUITES:-bookworm} VM_APPEND=cgroup_disable=memory \
  "$here/vm-cgroup2.sh" "$dir" "$2" >"$dir/run.log" 2>&1; then
  cat "$dir/run.log"
  fail "the machine passed without the memory controller"
fi
cat "$dir/run.log"
counts=$(sed -n 's/^== vm: \([0-9]*\) of \([0-9]*\) cases tried$/\1 \2/p' "$dir/run.log")
[[ -n $counts ]] || fail "the machine counted no cases"
expected=0
while read -r tried cases; do
  ((tried > 0 && tried < cases)) || fail "$tried of $cases cases tried: some, not all, should be"
  expected=$((expected + cases - tried))
done <<<"$counts"
untried=$(grep -c '| NOT TRIED *|$' "$dir/run.log" || true)
((untried == expected)) || fail "$expected cases not tried, but $untried rows say so"
grep -q '^== vm: FAIL' "$dir/run.log" || fail "the machine did not fail"
echo "vm-untried: without the memory controller, the $untried cases whose groups cannot be made are failed rows; the others were tried"

#!/bin/busybox sh
# shellcheck shell=dash
# The first process of the virtual machine that tests/vm-cgroup2.sh boots:
# runs the program in real cgroup v2 groups, alone and sharing a group or
# the machine, prints a table, runs the suite's cgroup tests if they are
# here, and powers the machine off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t cgroup2 cgroup2 /sys/fs/cgroup
# A disk whose file system keeps a file cache, for the suite's tests of it.
for m in /lib/modules/*.ko; do
  insmod "$m" || echo "== vm: cannot load $m"
done
k=0
while [ ! -b /dev/vda ] && [ $k -lt 50 ]; do # the disk is found after a while
  usleep 100000
  k=$((k + 1))
done
mount -t ext4 /dev/vda /disk || echo "== vm: no disk at /disk"
cg=/sys/fs/cgroup
echo +memory >$cg/cgroup.subtree_control
deadline=90 # seconds of a run; alone in 256 MiB one takes about 15 s here
failed=0 tried=0 cases=0

kernel=$(uname -r) # named in each row: the table is read beside other kernels
echo "== vm: $kernel, $(grep -c '^processor' /proc/cpuinfo) processors, $(($(sed -n 's/^MemTotal: *\([0-9]*\) kB$/\1/p' /proc/meminfo) / 1024)) MiB, no swap"
# The multi-gen LRU (on by default from trixie's kernel) ages the file
# cache otherwise: pages read again are not made active.
echo "== vm: multi-gen LRU: $(cat /sys/kernel/mm/lru_gen/enabled 2>/dev/null || echo none)"
echo "== vm: file systems: $(awk '$3 ~ /^cgroup/ || $2 == "/disk" { printf "%s on %s; ", $3, $2 }' /proc/mounts)root's subtree_control: $(cat $cg/cgroup.subtree_control)"

# group PATH [memory.max [memory.high]]: a new group. (A group that passes
# the controller on to groups below may hold no process of its own.)
group() {
  mkdir "$1" || return 1
  [ -z "$2" ] || echo "$2" >"$1/memory.max" || return 1
  [ -z "$3" ] || echo "$3" >"$1/memory.high"
}

# event GROUP KEY: a count of GROUP's memory.events ("-" if it has none).
event() { sed -n "s/^$2 //p" "$1/memory.events" 2>/dev/null | grep . || echo -; }
# peak GROUP: GROUP's memory.peak in MiB ("-" if it has none).
peak() {
  p=$(cat "$1/memory.peak" 2>/dev/null) && [ -n "$p" ] && echo $((p >> 20)) || echo -
}

# try NAME RUNS RUN-GROUP EVENTS-GROUP: RUNS runs on 27 powers of two (6 GiB
# of tally), started a quarter second apart in RUN-GROUP, and a row of the
# table. Each must end with the out-of-memory message and status 1, or
# finish; a kill, a run past the deadline or any other output fails.
try() {
  name=$1 runs=$2 dir=$3 events=$4 tried=$((tried + 1))
  kills_before=$(sed -n 's/^oom_kill //p' /proc/vmstat)
  started=$(date +%s)
  k=1
  while [ $k -le "$runs" ]; do
    r=/runs/$tried-$k
    (
      # shellcheck disable=SC2016 # expanded by the inner shell
      timeout -s TERM $deadline sh -c \
        'echo $$ >"$1/cgroup.procs" && exec subset-sum-mode </p27 >"$2.out" 2>"$2.err"' \
        _ "$dir" "$r"
      echo $? >"$r.status"
    ) 2>"$r.shell" &
    [ $k -eq "$runs" ] || usleep 250000
    k=$((k + 1))
  done
  wait
  seconds=$(($(date +%s) - started))
  messages=0 finished=0 kills=0 late=0 other=0 k=1 detail=
  while [ $k -le "$runs" ]; do
    r=/runs/$tried-$k
    s=$(cat "$r.status")
    if [ "$s" = 1 ] && [ ! -s "$r.out" ] && [ "$(wc -l <"$r.err")" = 1 ] &&
      grep -Eq '^subset-sum-mode: out of memory after [0-9]+ distinct sums' "$r.err"; then
      messages=$((messages + 1))
    elif [ "$s" = 0 ] && [ ! -s "$r.err" ] && [ "$(head -c 6 "$r.out")" = "$(printf '1\n0 1 ')" ]; then
      finished=$((finished + 1))
    elif [ "$s" = 137 ]; then
      kills=$((kills + 1))
    elif [ "$s" = 143 ]; then
      late=$((late + 1))
    else
      other=$((other + 1))
    fi
    detail="$detail
    run $k: status $s: $(cat "$r.shell" "$r.err" 2>&1 | head -c 300 | head -n 3 | tr '\n' ' ')"
    rm -f "$r.out"
    k=$((k + 1))
  done
  machine_kills=$(($(sed -n 's/^oom_kill //p' /proc/vmstat) - kills_before))
  result=pass
  [ $((messages + finished)) -eq "$runs" ] || result=FAIL
  [ $result = pass ] || failed=$((failed + 1))
  row "$kernel" "$name" "$runs" "$messages" "$finished" "$kills" "$late" "$other" \
    "$(event "$events" oom)" "$(event "$events" oom_kill)" "$machine_kills" \
    "$(event "$events" max)" "$(peak "$events")" "$seconds" "$result"
  echo "$detail" | sed 1d >>/runs/details
}

# case STATUS NAME RUNS RUN-GROUP EVENTS-GROUP: counts the case and tries
# it where its groups were made (STATUS 0); a case whose groups could not be
# made is a failed row, never left out.
case_() {
  cases=$((cases + 1))
  if [ "$1" = 0 ]; then
    shift
    try "$@"
  else
    row "$kernel" "$2" "$3" - - - - - - - - - - - "NOT TRIED"
    failed=$((failed + 1))
  fi
}

mkdir /runs
echo "== vm: each run: 27 powers of two, at most $deadline s"
row() {
  printf '| %-20s | %-24s | %4s | %8s | %8s | %5s | %4s | %5s | %4s | %8s | %13s | %6s | %8s | %7s | %-6s |\n' "$@"
}
row kernel case runs messages finished kills late other oom oom_kill "machine kills" "max ev" "peak MiB" seconds result
for limit in 64 161 256; do
  group $cg/alone-$limit ${limit}M
  case_ $? "alone in ${limit} MiB" 1 $cg/alone-$limit $cg/alone-$limit
done
group $cg/above-128 128M && echo +memory >$cg/above-128/cgroup.subtree_control &&
  group $cg/above-128/own
case_ $? "below a 128 MiB parent" 1 $cg/above-128/own $cg/above-128
group $cg/shared-256 256M
case_ $? "2 sharing 256 MiB" 2 $cg/shared-256 $cg/shared-256
group $cg/machine
case_ $? "2 sharing the machine" 2 $cg/machine $cg/machine
group $cg/high-64 256M 64M
case_ $? "256 MiB, memory.high 64M" 1 $cg/high-64 $cg/high-64
echo "== vm: $tried of $cases cases tried"
echo "== vm: columns: runs that ended with the message (status 1), that finished, killed (137, no message), past the deadline, anything else; the group's memory.events (oom, oom_kill, max; the parent's for the nested case) and memory.peak; kills by the kernel anywhere in the machine (/proc/vmstat)"
echo "== vm: what each run wrote on standard error"
cat /runs/details

if [ -x /bin/subset-sum-mode-tests ]; then
  echo "== vm: the suite's Cgroup tests"
  (cd /disk && SUBSET_SUM_MODE_PROGRAM=/bin/subset-sum-mode timeout -s TERM 600 \
    subset-sum-mode-tests --gtest_filter='Cgroup.*' --gtest_color=no)
  status=$?
  echo "== vm: the suite's Cgroup tests: status $status"
  [ $status = 0 ] || failed=$((failed + 1))
fi

echo "== vm: kernel's out-of-memory kills: $(dmesg | grep -c 'Killed process')"
dmesg | grep 'Killed process' | sed 's/^/    /'
if [ $failed = 0 ]; then
  echo "== vm: PASS"
else
  echo "== vm: FAIL ($failed failed)"
fi
poweroff -f

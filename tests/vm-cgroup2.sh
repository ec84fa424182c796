#!/usr/bin/env bash
# vm-cgroup2.sh DIR PROGRAM [TESTS]: boots Debian's own kernel under qemu
# (TCG, no network, no swap, 896 MiB, cgroup v2 only) with an initramfs of
# busybox, PROGRAM (a static x86-64 build) and, if given, TESTS (the suite,
# statically linked), and runs tests/vm-init.sh there: the program alone and
# sharing a group or the machine, and the suite's Cgroup tests. Fails on any
# run killed or with other output than the out-of-memory message or a
# result. The kernel of each Debian release that an APT source serves
# (bookworm, trixie; VM_SUITES chooses) is fetched once into DIR/kernel.
# VM_TIMEOUT (seconds, default 900) ends a machine that does not power off.
set -euo pipefail
[[ $# == 2 || $# == 3 ]] || { echo "usage: $0 DIR PROGRAM [TESTS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
dir=$1 program=$2 tests=${3:-}

# static FILE: a statically linked x86-64 program.
static() {
  local what
  what=$(file -b "$1" 2>/dev/null) || return 1
  [[ $what == *"ELF 64-bit"*"x86-64"* && $what == *"static"* ]]
}
static "$program" || {
  echo "$program: not a static x86-64 program (build it: cmake --workflow --preset static-x86_64)" >&2
  exit 1
}
[[ -z $tests ]] || static "$tests" || { echo "$tests: not a static x86-64 program" >&2; exit 1; }
static /bin/busybox || { echo "/bin/busybox is not static: install busybox-static" >&2; exit 1; }

# The kernel's modules that the machine loads, each after those it needs:
# for a disk with a file system that keeps a file cache (ext2, by ext4).
modules=(virtio_pci virtio_blk crc32c_generic ext4) # ext4 asks for crc32c by name

# kernel SUITE: prints the folder of the kernel image (vmlinuz) that SUITE's
# linux-image-amd64 depends on and of its modules (modules/NN-NAME.ko, in
# load order), fetched and unpacked once; fails, saying why, where no APT
# source serves it.
kernel() {
  local version dep cache tmp tree k=10
  version=$(apt-cache madison linux-image-amd64 |
    awk -F' *[|] *' -v s="$1" '$3 ~ " " s "(-security|-updates)?/" { print $2; exit }')
  if [[ -z $version ]]; then
    echo "$1: skipped: no APT source here serves $1's linux-image-amd64 (apt-cache madison linux-image-amd64)" >&2
    return 1
  fi
  dep=$(apt-cache show "linux-image-amd64=$version" | sed -n 's/^Depends: \(linux-image-[^ ,]*\) (= \([^)]*\)).*/\1=\2/p' | head -1)
  [[ -n $dep ]] || { echo "$1: linux-image-amd64 $version names no kernel image package" >&2; return 1; }
  cache=$dir/kernel/${dep/=/_}
  if [[ ! -f $cache/vmlinuz || ! -d $cache/modules ]]; then
    mkdir -p "$dir/kernel"
    tmp=$(mktemp -d "$dir/kernel/fetch.XXXXXX")
    (cd "$tmp" && apt-get download -q "$dep" >download.log 2>&1) ||
      { cat "$tmp/download.log" >&2; rm -rf "$tmp"; return 1; }
    dpkg-deb -x "$tmp"/*.deb "$tmp/tree"
    rm -rf "$cache"
    mkdir -p "$cache/modules"
    tree=$tmp/tree/lib/modules
    # load NAME: NAME's module, after those that it depends on.
    load() {
      local ko name=$1 needs
      ls "$cache"/modules/*-"$name".ko >/dev/null 2>&1 && return
      ko=$(find "$tree" -name "$name.ko" | head -1)
      [[ -n $ko ]] || { echo "$dep has no module $name" >&2; return 1; }
      needs=$(tr '\0' '\n' <"$ko" | sed -n 's/^depends=//p' | tr ',' ' ')
      for need in $needs; do load "$need" || return 1; done
      cp "$ko" "$cache/modules/$k-$name.ko"
      k=$((k + 1))
    }
    for m in "${modules[@]}"; do load "$m" || { rm -rf "$tmp" "$cache"; return 1; }; done
    mv "$tmp"/tree/boot/vmlinuz-* "$cache/vmlinuz"
    rm -rf "$tmp"
  fi
  echo "$1: ${dep/=/ }" >&2
  echo "$cache"
}

# The initramfs: busybox, the program, the suite, the init and the input;
# the kernel's modules are added for each kernel.
root=$dir/initramfs
rm -rf "$root"
mkdir -p "$root"/{bin,dev,disk,proc,sys,tmp,lib/modules}
cp /bin/busybox "$program" "$root/bin/"
[[ $(basename "$program") == subset-sum-mode ]] || mv "$root/bin/$(basename "$program")" "$root/bin/subset-sum-mode"
[[ -z $tests ]] || cp "$tests" "$root/bin/subset-sum-mode-tests"
cp "$here/vm-init.sh" "$root/init"
chmod 755 "$root/init"
{
  printf '27'
  for ((k = 0; k < 27; ++k)); do printf ' %d' $((1 << k)); done
} >"$root/p27"

booted=0 failed=0
for suite in ${VM_SUITES:-bookworm trixie}; do
  kernel=$(kernel "$suite") || continue
  booted=$((booted + 1))
  rm -f "$root"/lib/modules/*
  cp "$kernel"/modules/*.ko "$root/lib/modules/"
  (cd "$root" && find . | LC_ALL=C sort | cpio -o -H newc --quiet | gzip -1) >"$dir/initramfs.cpio.gz"
  # A fresh disk for the tests that need a file cache.
  rm -f "$dir/disk.img"
  truncate -s 512M "$dir/disk.img"
  mke2fs -q -F -t ext2 "$dir/disk.img"
  log=$dir/console-$suite.log
  started=$(date +%s)
  status=0
  timeout -k 10 "${VM_TIMEOUT:-900}" qemu-system-x86_64 -accel tcg -smp 2 -m 896 \
    -display none -monitor none -serial stdio -nic none -no-reboot \
    -kernel "$kernel/vmlinuz" -initrd "$dir/initramfs.cpio.gz" \
    -drive file="$dir/disk.img",format=raw,if=virtio \
    -append "console=ttyS0 quiet loglevel=1 panic=-1 systemd.unified_cgroup_hierarchy=1 cgroup_no_v1=all" \
    </dev/null | sed -u 's/\r$//' | tee "$log" | sed -u -n '/^== vm: /,$p' || status=$?
  echo "$suite: the virtual machine ran $(($(date +%s) - started)) s"
  if ((status == 124)); then
    echo "$suite: FAIL: the virtual machine did not power off within ${VM_TIMEOUT:-900} s" >&2
    failed=$((failed + 1))
  elif ! grep -q '^== vm: PASS$' "$log"; then
    echo "$suite: FAIL (console log: $log)" >&2
    failed=$((failed + 1))
  fi
done
((booted)) || { echo "no kernel could be had: run apt-get update?" >&2; exit 1; }
((failed == 0))

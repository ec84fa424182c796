#!/usr/bin/env bash
# vm-cgroup2.sh DIR PROGRAM [TESTS]: boots Debian's own kernel under qemu
# (TCG, no network, no swap, 896 MiB, cgroup v2 only) with an initramfs of
# busybox, PROGRAM (a static x86-64 build) and, if given, TESTS (the suite,
# statically linked), and runs tests/vm-init.sh there: the program alone and
# sharing a group or the machine, and the suite's Cgroup tests. Fails on any
# run killed or with other output than the out-of-memory message or a
# result. The kernel of each Debian release (bookworm, then trixie;
# VM_SUITES chooses) is fetched once into DIR/kernel, from the system's APT
# sources or, where they do not serve it, from Debian's archive by an APT
# setup of the script's own in DIR/apt.
# VM_TIMEOUT (seconds, default 900) ends a machine that does not power off;
# VM_APPEND adds kernel parameters.
set -euo pipefail
[[ $# == 2 || $# == 3 ]] || { echo "usage: $0 DIR PROGRAM [TESTS]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd) program=$2 tests=${3:-} # APT takes only absolute paths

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

# apt_setup SUITE: sets apt_options for apt-get and apt-cache to reach SUITE's
# packages: none where the system's APT sources serve it, else a private
# setup in DIR/apt/SUITE (its own sources list for Debian's archive, state,
# lists and cache; no other sources), its lists fetched again after a day.
apt_setup() {
  apt_options=()
  [[ $(apt-cache madison linux-image-amd64) == *" $1/"* ]] && return
  local a=$dir/apt/$1
  mkdir -p "$a"/{sources.list.d,preferences.d,state/lists/partial,cache/archives/partial}
  : >>"$a/state/status"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $1 main" >"$a/sources.list"
  apt_options=(-o Dir::Etc::SourceList="$a/sources.list" -o Dir::Etc::SourceParts="$a/sources.list.d"
    -o Dir::Etc::Preferences="$a/preferences" -o Dir::Etc::PreferencesParts="$a/preferences.d"
    -o Dir::State="$a/state" -o Dir::State::status="$a/state/status" -o Dir::Cache="$a/cache"
    -o Acquire::Languages=none)
  [[ -n $(find "$a/state/lists" -maxdepth 1 -name '*_Packages*' -mmin -1440) ]] && return
  apt-get "${apt_options[@]}" update -q >"$a/update.log" 2>&1 ||
    echo "$1: the private APT lists could not be fetched (log: $a/update.log)" >&2
}

# kernel SUITE: prints the folder of the kernel image (vmlinuz) that SUITE's
# linux-image-amd64 depends on and of its modules (modules/NN-NAME.ko,
# decompressed, in load order), fetched and unpacked once; fails, saying
# why, where Debian's archive does not serve it.
kernel() {
  local version dep cache tmp tree k=10 apt_options
  apt_setup "$1"
  version=$(apt-cache "${apt_options[@]}" madison linux-image-amd64 |
    awk -F' *[|] *' -v s="$1" '$3 ~ " " s "(-security|-updates)?/" { print $2; exit }')
  if [[ -z $version ]]; then
    echo "$1: skipped: neither the APT sources here nor Debian's archive serve $1's linux-image-amd64" >&2
    return 1
  fi
  dep=$(apt-cache "${apt_options[@]}" show "linux-image-amd64=$version" |
    sed -n 's/^Depends: \(linux-image-[^ ,]*\) (= \([^)]*\)).*/\1=\2/p' | head -1)
  [[ -n $dep ]] || { echo "$1: linux-image-amd64 $version names no kernel image package" >&2; return 1; }
  cache=$dir/kernel/${dep/=/_}
  if [[ ! -f $cache/vmlinuz || ! -d $cache/modules ]]; then
    mkdir -p "$dir/kernel"
    tmp=$(mktemp -d "$dir/kernel/fetch.XXXXXX")
    (cd "$tmp" && apt-get "${apt_options[@]}" download -q "$dep" >download.log 2>&1) ||
      { cat "$tmp/download.log" >&2; rm -rf "$tmp"; return 1; }
    dpkg-deb -x "$tmp"/*.deb "$tmp/tree"
    rm -rf "$cache"
    mkdir -p "$cache/modules"
    # The modules' folder: /lib/modules/R, or /usr/lib/modules/R (trixie).
    tree=$(find "$tmp/tree" -path '*/lib/modules/*' -name modules.builtin -printf '%h\n' | head -1)
    # load NAME: NAME's module, after those that it depends on, unpacked
    # (trixie's are .ko.xz); nothing where it is built into the kernel.
    load() {
      local ko name=$1 needs
      ls "$cache"/modules/*-"$name".ko >/dev/null 2>&1 && return
      ko=$(find "$tree" \( -name "$name.ko*" -o -name "${name//_/-}.ko*" \) | head -1)
      if [[ -z $ko ]]; then
        grep -Eq "/($name|${name//_/-})\.ko\$" "$tree/modules.builtin" && return
        echo "$dep has no module $name" >&2
        return 1
      fi
      case $ko in
        *.ko.xz) xz -dc "$ko" >"$tmp/$name.ko" ;;
        *.ko) cp "$ko" "$tmp/$name.ko" ;;
        *) echo "$ko: a module packed in a way not known here" >&2; return 1 ;;
      esac
      needs=$(tr '\0' '\n' <"$tmp/$name.ko" | sed -n 's/^depends=//p' | tr ',' ' ')
      for need in $needs; do load "$need" || return 1; done
      mv "$tmp/$name.ko" "$cache/modules/$k-$name.ko"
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
    -append "console=ttyS0 quiet loglevel=1 panic=-1 systemd.unified_cgroup_hierarchy=1 cgroup_no_v1=all${VM_APPEND:+ $VM_APPEND}" \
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
((booted)) || { echo "no kernel could be had: run apt-get update, or reach deb.debian.org?" >&2; exit 1; }
((failed == 0))

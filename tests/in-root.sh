#!/usr/bin/env bash
# in-root.sh DIR COMMAND [ARG...]: runs COMMAND (with ARGs as $1...) with
# bash as root in the Debian root DIR, in a clean environment and a mount
# namespace of its own: /proc, /sys (with the cgroups) and /dev as a booted
# system has them, and this machine's resolver, gone when it ends.
set -euo pipefail
unshare -m bash -euo pipefail -c '
  root=$1
  shift
  mount --make-rprivate /
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "$@"
' _ "$1" "$2" _ "${@:3}"

#!/usr/bin/env bash
# in-root.sh DIR COMMAND: runs COMMAND with bash as root in the Debian root
# DIR, in a clean environment and a mount namespace of its own: /proc, /sys
# (with the cgroups) and /dev as a booted system has them, and this
# machine's resolver, gone when it ends.
set -euo pipefail
unshare -m bash -euo pipefail -c '
  mount --make-rprivate /
  mount -t proc proc "$1/proc"
  mount --rbind /sys "$1/sys"
  mount --rbind /dev "$1/dev"
  cp /etc/resolv.conf "$1/etc/resolv.conf"
  chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "$2"
' _ "$1" "$2"

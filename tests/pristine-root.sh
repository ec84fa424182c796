#!/usr/bin/env bash
# pristine-root.sh SUITE SOURCE: pastes the README's two commands, as they
# stand, into a new minimal Debian root of SUITE (bookworm, trixie, ...),
# made by debootstrap, in a copy of SOURCE (a clone or an unpacked source
# tarball), as root: the guard against an install step that a prepared
# machine hides. Needs root, debootstrap and Debian's archive.
set -euo pipefail
suite=$1
source=$(cd "$2" && pwd)
root=$(mktemp -d /var/tmp/pristine-"$suite"-XXXXXX)
chmod 755 "$root" # its /, where user nobody must pass
trap 'rm -rf --one-file-system "$root"' EXIT
debootstrap --variant=minbase "$suite" "$root" http://deb.debian.org/debian >"$root.log" 2>&1 ||
  { cat "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
# The copy lies where user nobody can reach it, as a user's clone would.
mkdir -p "$root/build"
cp -a "$source" "$root/build/subset-sum-mode"
chmod 755 "$root/build"
for which in "build command" "test command"; do
  command=$("$source/tests/readme-command" "$source/README.md" "$which")
  echo "== $suite: $which"
  # In a mount namespace of its own: /proc, /sys (with the cgroups) and
  # /dev, as a booted system has them, gone when it ends.
  unshare -m bash -euo pipefail -c '
    mount --make-rprivate /
    mount -t proc proc "$1/proc"
    mount --rbind /sys "$1/sys"
    mount --rbind /dev "$1/dev"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
    chroot "$1" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      bash -euo pipefail -c "cd /build/subset-sum-mode && $2"
  ' _ "$root" "$command"
  echo
done
echo "== $suite: $(chroot "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), $(chroot "$root" g++ --version | head -1), $(chroot "$root" cmake --version | head -1)"

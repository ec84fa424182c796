#!/usr/bin/env bash
# pristine-root.sh SUITE SOURCE: pastes the README's two commands, as they
# stand, into a new minimal Debian root of SUITE (bookworm, trixie, ...),
# from tests/debian-root.sh, in a copy of SOURCE (a clone or an unpacked
# source tarball), as root: the guard against an install step that a
# prepared machine hides. Needs root, debootstrap and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=$1
source=$(cd "$2" && pwd)
root=$(mktemp -d /var/tmp/pristine-"$suite"-XXXXXX)
trap 'rm -rf --one-file-system "$root"' EXIT
"$here/debian-root.sh" "$suite" "$root"
chmod 755 "$root" # its /, where user nobody must pass
# The copy lies where user nobody can reach it, as a user's clone would.
mkdir -p "$root/build"
cp -a "$source" "$root/build/subset-sum-mode"
chmod 755 "$root/build"
for which in "build command" "test command"; do
  command=$("$source/tests/readme-command" "$source/README.md" "$which")
  echo "== $suite: $which"
  "$here/in-root.sh" "$root" "cd /build/subset-sum-mode && $command"
  echo
done
echo "== $suite: $(chroot "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), $(chroot "$root" g++ --version | head -1), $(chroot "$root" cmake --version | head -1)"

#!/usr/bin/env bash
# pristine-root.sh SUITE SOURCE [root|user]: pastes the README's commands, as
# they stand, into a new minimal Debian root of SUITE (bookworm, trixie, ...),
# from tests/debian-root.sh, in a copy of SOURCE (a clone or an unpacked
# source tarball): the guard against an install step that a prepared machine
# hides. As root (the default): the build command, the test command, then
# the package command. As user: an ordinary user, with sudo as Debian sets
# it up for the group sudo, pastes their sudo forms, the package command
# first, so that it finds the root as fresh as the build command does as
# root. Each sudo form must be its root form with sudo before each apt-get.
# The package command must say no warning and no error. Then the .deb made
# there must depend on what the documents say (tests/deb-depends.sh).
# Needs root, debootstrap and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
suite=$1
source=$(cd "$2" && pwd)
as=${3:-root}
readme=$source/README.md
commands=("build command" "test command" "package command")
for which in "${commands[@]}"; do
  plain=$("$here/readme-command" "$readme" "$which")
  sudo=$("$here/readme-command" "$readme" "$which with sudo")
  expected=${plain//apt-get/sudo apt-get}
  expected=${expected//DEBIAN_FRONTEND=noninteractive sudo /sudo DEBIAN_FRONTEND=noninteractive }
  [[ $sudo == "$expected" ]] || {
    printf 'README: the %s with sudo is not the root form with sudo before each apt-get:\n%s\n' \
      "$which" "$sudo" >&2
    exit 1
  }
done
# The package command runs every test: it installs every package that the
# test command installs.
packages() { # WHICH: the packages that its apt-get install names
  "$here/readme-command" "$readme" "$1" | sed -n 's/.*apt-get install -y \([^&]*\) &&.*/\1/p' |
    tr ' ' '\n' | sed '/^$/d' | LC_ALL=C sort
}
missing=$(LC_ALL=C comm -13 <(packages "package command") <(packages "test command"))
[[ -z $missing ]] || {
  echo "README: the package command installs no ${missing//$'\n'/ }, which the test command's tests need" >&2
  exit 1
}
case $as in
  root) suffix= ;;
  user) suffix=" with sudo" commands=("package command" "build command" "test command") ;;
  *) echo "pristine-root.sh: as root or user, not $as" >&2; exit 2 ;;
esac
root=$(mktemp -d /var/tmp/pristine-"$suite"-XXXXXX)
trap 'rm -rf --one-file-system "$root"' EXIT
# Ended by a signal (as .ci/run ends the others when one fails), it
# removes its root too, once what runs in it has ended.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
"$here/debian-root.sh" "$suite" "$root"
chmod 755 "$root" # its /, where user nobody must pass
if [[ $as == root ]]; then
  # The copy lies where user nobody can reach it, as a user's clone would.
  home=/build
  mkdir -p "$root/build"
  chmod 755 "$root/build"
  run() { "$here/in-root.sh" "$root" "cd $home/subset-sum-mode && $1"; }
else
  # sudo from the root's own package lists, which stay as debootstrap left
  # them; the user in the group sudo, as Debian's installer makes the first
  # one, its password not asked (no one is there to type it); the host's
  # name in /etc/hosts, as the installer puts it, where sudo looks it up.
  "$here/in-root.sh" "$root" '
    echo "127.0.1.1 $(hostname)" >>/etc/hosts
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends sudo >/tmp/apt.log 2>&1 ||
      { cat /tmp/apt.log >&2; exit 1; }
    apt-get clean
    rm /tmp/apt.log
    useradd -m -s /bin/bash -G sudo builder
    echo "Defaults:builder !authenticate" >/etc/sudoers.d/builder
    chmod 440 /etc/sudoers.d/builder'
  home=/home/builder
  # A login shell of the user: its own HOME and PATH, no /usr/sbin.
  run() {
    "$here/in-root.sh" "$root" \
      'su -l builder -c "set -euo pipefail; cd ~/subset-sum-mode && $1"' "$1"
  }
fi
cp -a "$source" "$root$home/subset-sum-mode"
# says_nothing FROM PATTERN: runs $command; from the line FROM on, what it
# printed matches no PATTERN (grep -iE), or the run fails saying it.
says_nothing() {
  run "$command" 2>&1 | tee "$root/tmp/said.log"
  if sed -n "/$1/,\$p" "$root/tmp/said.log" | grep -iE "$2" >"$root/tmp/said"; then
    echo "== $suite, as $as: the $which$suffix passed, but said:" >&2
    cat "$root/tmp/said" >&2
    exit 1
  fi
}
[[ $as == root ]] || "$here/in-root.sh" "$root" 'chown -R builder: ~builder/subset-sum-mode'
for which in "${commands[@]}"; do
  command=$("$here/readme-command" "$readme" "$which$suffix")
  echo "== $suite, as $as: $which$suffix"
  if [[ $which == "package command" ]]; then
    # Nothing went wrong, so nothing may say so: no warning or error from
    # the workflow's steps, packing the last (apt's chroot notes aside).
    says_nothing '^Executing workflow step 1 of' \
      '(^|[[:space:]])(warning|error):|^(CMake|CPack) (warning|error)'
  elif [[ $which == "build command" ]]; then
    # One who only builds the program is told nothing that reads as a
    # failing test.
    says_nothing '^Preset CMake variables:' \
      '(^|[[:space:]:(])(fail|error|warning)|could not'
    echo
    if [[ $as == root ]]; then
      # With only the build command's packages, asking for every test names
      # all that the test command's packages bring, at once.
      echo "== $suite, as $as: every test asked for with only the build command's packages"
      if run 'cmake --preset default -B build/all-tests -DSUBSET_SUM_MODE_ALL_TESTS=ON' \
        >"$root/tmp/all-tests.log" 2>&1; then
        echo "== $suite: configuring with -DSUBSET_SUM_MODE_ALL_TESTS=ON passed without the test packages" >&2
        exit 1
      fi
      said=$(tr -s ' \n' '  ' <"$root/tmp/all-tests.log")
      for package in libgtest-dev groff-base man-db dpkg-dev rpm nodejs; do
        [[ $said == *"apt-get install "*"$package"* ]] || {
          cat "$root/tmp/all-tests.log" >&2
          echo "== $suite: configuring with every test asked for names no $package" >&2
          exit 1
        }
      done
      grep -A3 'CMake Error' "$root/tmp/all-tests.log"
      rm -rf "$root$home/subset-sum-mode/build/all-tests"
    fi
  else
    run "$command"
  fi
  echo
done

# The README's install and removal, after the tests and the packing, which
# leave no manifest behind: removing what the install put in place leaves
# nothing of it.
install=$("$here/readme-command" "$readme" "install command$suffix")
uninstall=$("$here/readme-command" "$readme" "uninstall command$suffix")
echo "== $suite, as $as: $install, then $uninstall"
# (PATH as a login shell has it: root's from /etc/profile.)
run "
  PATH=/usr/local/sbin:/usr/local/bin:\$PATH
  for m in build/default/install_manifest*.txt; do
    if [[ -e \$m ]]; then echo \"\$m is there before any install: \$(head -1 \$m)\" >&2; exit 1; fi
  done
  $install >/dev/null
  [[ \$(echo 3 1 2 3 | subset-sum-mode) == \$'2\\n3 ' ]]
  man -w subset-sum-mode
  $uninstall
  for f in /usr/local/bin/subset-sum-mode /usr/local/share/man/man1/subset-sum-mode.1 build/default/install_manifest.txt; do
    if [[ -e \$f ]]; then echo \"\$f is left after the README's removal\" >&2; exit 1; fi
  done
  echo 'installed, run, its page found, and removed'"
if [[ $as == user ]]; then
  # Into the home: not on PATH in the shell that installed it, nor is its
  # page found, until the README's line (or the next login) puts it there.
  home_install=$("$here/readme-command" "$readme" "install command in your home")
  on_path=$("$here/readme-command" "$readme" "home on PATH")
  uninstall=$("$here/readme-command" "$readme" "uninstall command")
  echo "== $suite, as $as: $home_install, then $on_path, then $uninstall"
  run "
    $home_install >/dev/null
    if command -v subset-sum-mode; then echo 'on PATH before the README says' >&2; exit 1; fi
    if man -w subset-sum-mode 2>/dev/null; then echo 'its page is found before the README says' >&2; exit 1; fi
    $on_path
    [[ \$(command -v subset-sum-mode) == ~/.local/bin/subset-sum-mode ]]
    [[ \$(man -w subset-sum-mode) == ~/.local/share/man/man1/subset-sum-mode.1 ]]
    echo 'in the same shell after the README line: on PATH, its page found'"
  run "
    [[ \$(command -v subset-sum-mode) == ~/.local/bin/subset-sum-mode ]]
    [[ \$(man -w subset-sum-mode) == ~/.local/share/man/man1/subset-sum-mode.1 ]]
    $uninstall
    if [[ -e ~/.local/bin/subset-sum-mode || -e ~/.local/share/man/man1/subset-sum-mode.1 ||
      -e build/default/install_manifest.txt ]]; then
      echo 'left in the home after the README removal' >&2; exit 1
    fi
    echo 'at the next login: on PATH, its page found; removed'"
fi

# The source tarball, as the README's table gives its command, in a clone
# without git: one message, that says to install git.
echo "== $suite, as $as: the source tarball in a clone without git"
if run 'cd build/default && cpack --config CPackSourceConfig.cmake' >"$root/tmp/source.log" 2>&1; then
  echo "== $suite: the source tarball was packed in a clone without git" >&2
  exit 1
fi
said=$(tr -s ' \n' '  ' <"$root/tmp/source.log")
[[ $said == *"Install git"* && $said != *"Problem compressing"* && $said != *pack.sh* ]] || {
  cat "$root/tmp/source.log" >&2
  echo "== $suite: packing the source without git does not say to install git, in one message" >&2
  exit 1
}
grep -A3 'CMake Error' "$root/tmp/source.log"
deb=("$root$home"/subset-sum-mode/build/default/subset-sum-mode_*_amd64.deb)
case $suite in
  bookworm | trixie) "$here/deb-depends.sh" "${deb[0]}" "$suite" ;;
  *) echo "== $suite: the documents give no figures for its .deb" ;;
esac
echo "== $suite, as $as: $(chroot "$root" sh -c '. /etc/os-release; echo "$PRETTY_NAME"'), $(chroot "$root" g++ --version | head -1), $(chroot "$root" cmake --version | head -1)"

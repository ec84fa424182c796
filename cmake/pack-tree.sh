# shellcheck shell=sh
# Sourced by cmake/pack.sh and cmake/pack-zip.sh.

# scratch: a new temporary folder, $work (an absolute path), removed however
# the script ends. dash runs no EXIT trap when a signal ends it, so each
# signal's trap removes it too, then ends the script by that signal; PIPE
# too, since once cpack is gone the shell's own word about a child killed
# by SIGHUP ("Hangup") would end it so. The folder keeps no setgid bit from
# a TMPDIR that has one, so that no folder made in it (by rpmbuild too)
# takes one.
scratch() {
  work=
  trap '[ -z "$work" ] || rm -rf "$work"' EXIT
  for signal in HUP INT PIPE TERM; do
    # shellcheck disable=SC2064 # the signal's name now, the folder then
    trap "[ -z \"\$work\" ] || rm -rf \"\$work\"; trap - $signal EXIT; kill -$signal \$\$" $signal
  done
  # Named first, then made, so that a signal between the two leaves nothing
  # behind; mkdir refuses a name that is taken.
  work=$(mktemp -d -u)
  case $work in /*) ;; *) work=$(pwd)/$work ;; esac
  mkdir -m 700 "$work" || {
    work=
    echo "${0##*/}: cannot make a temporary folder in ${TMPDIR:-/tmp}" >&2
    exit 1
  }
  chmod g-s "$work"
}

# fix TREE DATE: every mode set absolutely (folders and programs 755, other
# files 644: no setgid bit that a folder took from the folder it was made
# in, whatever the umask) and every entry dated DATE (seconds since 1970),
# as tar --mtime dates them; done last, once the tree is whole.
fix() {
  find "$1" -type d -exec chmod 00755 {} +
  find "$1" -type f -perm -100 -exec chmod 00755 {} +
  find "$1" -type f ! -perm -100 -exec chmod 00644 {} +
  find "$1" -exec touch -h -d "@$2" {} +
}

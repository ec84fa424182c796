#!/usr/bin/env bash
# web-zip-in-root.sh ZIP [SUITE]: the README's steps for the web ZIP, as
# written, in a fresh minimal Debian root of SUITE (default bookworm, from
# tests/debian-root.sh), as root: the install command that its section "In
# a browser" names, then its two lines, the server left running in a
# network namespace of its own (port 8000 may be taken here); the page and
# the program must come back from http://127.0.0.1:8000/ byte for byte as
# the ZIP holds them. Needs root, debootstrap, iproute2 and Debian's archive.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$(realpath "$1")
suite=${2:-bookworm}
section=$(sed -n '/^## In a browser$/,/^## [^I]/p' "$here/../README.md")
# Where grep finds none, the check below says so (set -e would end here).
install=$(tr '\n' ' ' <<<"$section" | grep -o '`apt-get install [^`]*`' | tr -d '`' || true)
[[ $(wc -l <<<"$install") == 1 && -n $install ]] ||
  { echo "README: no one install command in \"In a browser\"" >&2; exit 1; }
lines=$(sed -n '/^```sh$/,/^```$/{/^```/d;p}' <<<"$section")
[[ $(wc -l <<<"$lines") == 2 ]] ||
  { echo "README: \"In a browser\" gives not two lines: $lines" >&2; exit 1; }
work=$(mktemp -d /var/tmp/web-zip-in-root-XXXXXX)
trap 'rm -rf --one-file-system "$work"' EXIT
"$here/debian-root.sh" "$suite" "$work/root"
cp "$zip" "$work/root/root/"
echo "== $suite: $install"
"$here/in-root.sh" "$work/root" '
  { apt-get update -q && DEBIAN_FRONTEND=noninteractive $1; } >/tmp/apt.log 2>&1 ||
    { cat /tmp/apt.log >&2; exit 1; }' "$install"
echo "== $suite: $(tr '\n' ';' <<<"$lines")"
# The first line as it stands; the second, which serves until stopped, in
# the background; then the page and the program, fetched, against the
# folder that the ZIP unpacked.
cat >"$work/root/tmp/check.sh" <<'EOF'
cd /root
bash -euo pipefail -c "$1"
bash -euo pipefail -c "$2" >/tmp/server.log 2>&1 &
trap 'kill $!' EXIT
python3 - "$3" <<'PY'
import sys, time, urllib.request
for name in ["index.html", "subset-sum-mode.wasm"]:
    url = "http://127.0.0.1:8000/" + ("" if name == "index.html" else name)
    for _ in range(100):
        try:
            got = urllib.request.urlopen(url).read()
            break
        except OSError:
            time.sleep(0.1)
    else:
        sys.exit("no answer from " + url + ": " + open("/tmp/server.log").read())
    if got != open(sys.argv[1] + "/" + name, "rb").read():
        sys.exit(url + " gives other bytes than the ZIP's " + name)
    print(url + ": " + str(len(got)) + " bytes, as the ZIP's " + name)
PY
EOF
unshare -n bash -euo pipefail -c 'ip link set lo up && exec "$@"' _ \
  "$here/in-root.sh" "$work/root" 'bash -euo pipefail /tmp/check.sh "$@"' \
  "$(sed -n 1p <<<"$lines")" "$(sed -n 2p <<<"$lines")" "/root/$(basename "$zip" .zip)"

#!/usr/bin/env bash
# pack-all.sh OUT: builds every package that this machine makes without
# cross compilers (the Debian package, the RPM, the x86-64 static tarball,
# the Windows ZIP and the source tarball) from the source tree it is run
# in, and copies them into OUT, to compare with packages made elsewhere.
set -euo pipefail
out=$1
for preset in default static-x86_64 windows-x64; do
  cmake --preset "$preset" -DBUILD_TESTING=OFF >/dev/null
  cmake --build --preset "$preset" >/dev/null
  (cd "build/$preset" && cpack >/dev/null)
done
(cd build/default && cpack --config CPackSourceConfig.cmake >/dev/null)
mkdir -p "$out"
cp build/default/*.deb build/default/*.rpm build/default/*.tar.gz \
  build/static-x86_64/*.tar.gz build/windows-x64/*.zip "$out/"

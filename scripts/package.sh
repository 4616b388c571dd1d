#!/usr/bin/env bash
# Builds the Debian package from a release build with Debian's hardening flags and checks it
# (scripts/check-package.sh): it lands in build/package/package/vyrkiolinktool_<version>_<arch>.deb.
#   scripts/package.sh [build-dir]        (JOBS=n limits the parallel compiles)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${1:-build/package}
# The flags Debian builds its own packages with (optimisation, fortify, stack protector,
# relocation read-only, PIE).
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DVYRK_BUILD_TESTS=OFF \
    -DVYRK_BUILD_BENCH=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"
rm -f "$build"/package/*.deb
(cd "$build" && cpack)
deb=$(ls "$build"/package/*.deb)
programs=(vyrkiolinktool vyrk-master-sim vyrk-iodd vyrk-set-unlock-password)
[[ -d cli ]] && programs+=(vyrk)
scripts/check-package.sh "$deb" "${programs[@]}"
echo "Package: $deb"

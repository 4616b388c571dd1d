#!/usr/bin/env bash
# Packs this build tree with CPack into a folder of the test's own and checks the package.
#   package_test.sh BUILD-DIR OUT-DIR CHECK-SCRIPT PROGRAM...
set -euo pipefail
build=$1
out=$2
check=$3
shift 3
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
"$check" "$out"/*.deb "$@"

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite under AddressSanitizer
# and UndefinedBehaviorSanitizer (with the package test: the build packed, unpacked and started,
# and the package's validators; about half a minute), and the link tests again under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: build"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: tests"
ctest --preset asan -j "$jobs"

echo "== ThreadSanitizer: build (link tests)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
echo "== ThreadSanitizer: tests"
# Qt's own libraries are not instrumented; see scripts/tsan.supp. Address-space randomisation
# is turned off where allowed, since some kernels randomise beyond what the checker maps.
norandom=()
setarch "$(uname -m)" -R true 2>/dev/null && norandom=(setarch "$(uname -m)" -R)
"${norandom[@]}" ctest --preset tsan -j "$jobs"

echo "All tests passed."

#!/usr/bin/env bash
# Builds the release preset and runs the protocol micro-benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target bench_protocol
build/default/bench/bench_protocol "$@"

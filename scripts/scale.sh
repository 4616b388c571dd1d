#!/usr/bin/env bash
# Builds the release preset and prints the many-masters figures of docs/performance.md: vyrk
# scan, save and apply against 10, 50, 100 and 200 simulated masters (vyrk-master-sim on
# 127.0.1.1-127.0.1.N in a process of its own, started by the benchmark for each size), each
# beside the floor of the same round trips from plain blocking clients in the same run; then
# the check under lost requests (save and apply over 200 masters that lose 10 % of requests).
#
#   scripts/scale.sh            # figures and check
#   scripts/scale.sh figures    # SCALE_RUNS rounds per size (default 5)
#   scripts/scale.sh robust     # SCALE_DROP (0.1), SCALE_SEEDS (1,1001,2001)
#
# Everything stays on loopback; the masters listen on TCP SCALE_PORT (42345) and UDP one more.
set -euo pipefail
cd "$(dirname "$0")/.."

what=${1:-all}
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j3 --target vyrk vyrk-master-sim bench_scale bench_launch

bin=build/default
common=(--vyrk "$bin/cli/vyrk" --sim "$bin/sim/vyrk-master-sim" --port "${SCALE_PORT:-42345}")
if [ "$what" = all ] || [ "$what" = figures ]; then
    echo
    echo "Many masters: wall time to exit and peak resident size of each vyrk run, medians"
    "$bin/bench/bench_scale" "${common[@]}" --runs "${SCALE_RUNS:-5}"
fi
if [ "$what" = all ] || [ "$what" = robust ]; then
    echo
    echo "Many masters losing requests: every master correct or reported failed"
    "$bin/bench/bench_scale" "${common[@]}" --robust --drop "${SCALE_DROP:-0.1}" \
        --seeds "${SCALE_SEEDS:-1,1001,2001}"
fi

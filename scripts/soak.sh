#!/usr/bin/env bash
# A scripted engineer reads and writes everything the tool offers, over and over, against the
# simulated master with light faults (2 % of requests lost, garbage before every answer, wrong
# checksums), and prints rounds, failures, event-loop lag and the resident memory trend.
# Argument: duration in seconds (default 3600).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/robustness-common.sh
seconds=${1:-3600}
build_tools
export QT_QPA_PLATFORM=offscreen
log=$(mktemp -t vyrk-soak-sim.XXXXXX)
trap '[[ -n "${sim_pid:-}" ]] && kill -TERM "$sim_pid" 2>/dev/null || true' EXIT
# UDP only: garbage before every answer would break a TCP stream for any client, and the tool
# keeps whichever transport connects first.
start_sim "$log" --transport udp --drop 0.02 --garbage 16 --bad-checksum --seed 7
status=0
"$bin/tools/engineer/vyrk-engineer" --udp-port "$sim_udp" --tcp-port "$sim_tcp" \
    --soak "$seconds" || status=$?
stop_sim "$log" || status=1
trap - EXIT
rm -f "$log"
exit $status

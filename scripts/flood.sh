#!/usr/bin/env bash
# Floods the tool with 50 000 datagrams per second from the master's address (responses and
# garbage) for 30 s while a scripted user types into the window, and prints the event-loop lag,
# the resident memory and whether the typed text survived.
# Arguments: [seconds] [rate] [kinds of responses, default order,block,identity,isdu]
# [traffic: with the traffic window open].
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/robustness-common.sh
seconds=${1:-30}
rate=${2:-50000}
kinds=${3:-order,block,identity,isdu}
window=()
[[ "${4:-}" == traffic ]] && window=(--traffic-window)
build_tools
export QT_QPA_PLATFORM=offscreen
log=$(mktemp -t vyrk-flood-sim.XXXXXX)
trap '[[ -n "${sim_pid:-}" ]] && kill -TERM "$sim_pid" 2>/dev/null || true' EXIT
start_sim "$log" --transport udp
status=0
"$bin/tools/engineer/vyrk-engineer" --udp-port "$sim_udp" --tcp-port "$sim_tcp" \
    --flood "$bin/tools/flood/vyrk-flood" --rate "$rate" --seconds "$seconds" \
    --responses "$kinds" "${window[@]}" || status=$?
stop_sim "$log" || status=1
trap - EXIT
rm -f "$log"
exit $status

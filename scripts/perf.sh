#!/usr/bin/env bash
# Builds the release preset and prints the performance figures of docs/performance.md, each
# beside its floor measured in the same run:
#   1 cold start to the connect dialog drawn    4 device dialog of the largest model
#   2 Connect to master identified (UDP, TCP)   5 resident memory
#   3 port-block round trip                     6 protocol micro-benchmarks against memcpy
#
#   scripts/perf.sh [figure number]...     (all six without arguments)
#
# PERF_RUNS sets the number of samples of figures 1-4 (default 21 for 1, 15 for 2-4). Figures 1
# and 2 run the tool and its floor in turn, round after round, and report the median of the
# paired ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

figures=("$@")
[ ${#figures[@]} -eq 0 ] && figures=(1 2 3 4 5 6)

scripts/install-deps.sh
if ! command -v python3 >/dev/null; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq && $sudo apt-get install -y -qq --no-install-recommends python3
fi
cmake --preset default >/dev/null
cmake --build --preset default --target vyrkiolinktool bench_coldstart bench_emptydialog \
    bench_gui bench_protocol

export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
bin=build/default
gui=()
for f in "${figures[@]}"; do
    case "$f" in
    1)
        echo
        echo "1. Cold start to the connect dialog drawn (offscreen, first paint)"
        "$bin/bench/bench_coldstart" --runs "${PERF_RUNS:-21}" \
            "$bin/bench/bench_emptydialog --content" "$bin/app/vyrkiolinktool" \
            "$bin/bench/bench_emptydialog"
        ;;
    2) gui+=(identify) ;;
    3) gui+=(block) ;;
    4) gui+=(dialog) ;;
    5) gui+=(memory) ;;
    6) ;;
    *) echo "unknown figure $f" >&2; exit 2 ;;
    esac
done
if [ ${#gui[@]} -gt 0 ]; then
    "$bin/bench/bench_gui" "${gui[@]}" --processes "${PERF_RUNS:-15}"
fi
for f in "${figures[@]}"; do
    if [ "$f" = 6 ]; then
        echo
        echo "6. Decoder and reassembly micro-benchmarks"
        scripts/protocol-ratios.py "$bin/bench/bench_protocol" --benchmark_repetitions=5
    fi
done

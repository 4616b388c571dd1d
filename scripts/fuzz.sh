#!/usr/bin/env bash
# Runs every libFuzzer target for a given number of seconds each (default 60), with a time and a
# memory limit per input, and prints executions and coverage per target. New inputs go to
# build/fuzz/corpus-new/<target>; add the interesting ones to fuzz/corpus/<target>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh
cmake --preset fuzz >/dev/null
targets=(fuzz_datagram fuzz_stream fuzz_decoders fuzz_isdutext fuzz_channelbits
    fuzz_portfunctionblock fuzz_windowvalues fuzz_iodd)
cmake --build --preset fuzz --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
    out=build/fuzz/corpus-new/$t
    mkdir -p "$out"
    log=build/fuzz/$t.log
    build/fuzz/fuzz/$t -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
        -artifact_prefix=build/fuzz/ "$out" "fuzz/corpus/$t" >"$log" 2>&1 || {
        echo "$t: FINDING (see $log)"; tail -30 "$log"; exit 1; }
    summary=$(grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1)
    echo "$t: $summary"
done

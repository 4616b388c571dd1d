# Shared by flood.sh and soak.sh: builds the programs and runs a simulated master on 127.0.0.2
# with free ports. VYRK_BUILD_DIR selects an existing build directory instead of the default
# preset.
build_tools() {
    if [[ -n "${VYRK_BUILD_DIR:-}" ]]; then
        bin=$VYRK_BUILD_DIR
    else
        scripts/install-deps.sh
        cmake --preset default >/dev/null
        bin=build/default
    fi
    cmake --build "$bin" --target vyrk-master-sim vyrk-engineer vyrk-flood >/dev/null
}

# start_sim LOG [options...]: sets sim_pid, sim_udp and sim_tcp (0 when TCP is not served).
start_sim() {
    local log=$1
    shift
    "$bin/sim/vyrk-master-sim" --bind 127.0.0.2 --udp-port 0 --tcp-port 0 "$@" >"$log" 2>&1 &
    sim_pid=$!
    for _ in $(seq 100); do
        sim_udp=$(sed -n 's/^  udp 127\.0\.0\.2:\([0-9]*\).*/\1/p' "$log")
        sim_tcp=$(sed -n 's/^  tcp 127\.0\.0\.2:\([0-9]*\).*/\1/p' "$log")
        if grep -q '^  port 7:' "$log"; then
            sim_tcp=${sim_tcp:-0}
            [[ -n "$sim_udp" ]] && return 0
        fi
        sleep 0.1
    done
    echo "the simulated master did not start:"
    cat "$log"
    return 1
}

# stop_sim LOG: ends the simulated master and prints its closing line (requests, violations).
stop_sim() {
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    grep 'vyrk-master-sim: stopped' "$1" || true
    grep -q 'stopped, [0-9]* requests, 0 violations' "$1"
}

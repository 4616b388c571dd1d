#!/usr/bin/env bash
# Builds the tool and the simulated master, starts the simulated master on 127.0.0.2 and opens
# the tool with that address already in its connect dialog: one press on Connect identifies
# the master. The tool takes the address from VYRK_MASTER_ADDRESS (default 192.168.0.2).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'TEXT'
demo.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the tool's
windows cannot be shown. Run this script in a desktop session or over "ssh -X", or, to try it
without seeing anything, under a virtual display:

    xvfb-run -a scripts/demo.sh
TEXT
    exit 1
fi

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libbenchmark-dev
          pkg-config libzip-dev libexpat1-dev fonts-dejavu-core fonts-dejavu-extra)
# Without X11 the toolkit needs its Wayland plugin.
[ -z "${DISPLAY:-}" ] && packages+=(qt6-wayland)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo="sudo"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

cmake --preset default >/dev/null
cmake --build --preset default --target vyrkiolinktool vyrk-master-sim vyrk-iodd
# The simulated devices' own IODDs, so that their Parameters pages show named parameters.
build/default/deviceparameters/vyrk-iodd import deviceparameters/iodd/*.xml

master=127.0.0.2
sim_pid=""
tool_pid=""
cleanup() {
    for pid in $tool_pid $sim_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The simulated master keeps what the tool writes across demo runs, so that a saved
# configuration can be compared with it after a restart.
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/vyrkiolinktool-demo"
mkdir -p "$state_dir"
build/default/sim/vyrk-master-sim --bind "$master" --state "$state_dir/master.json" &
sim_pid=$!
sleep 0.5
if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo.sh: the simulated master did not start (see above)." >&2
    exit 1
fi

echo "Simulated master on $master (UDP 20000, TCP 12345). Press Connect in the tool."
# In the background so that a signal to this script reaches the traps at once.
VYRK_MASTER_ADDRESS="$master" build/default/app/vyrkiolinktool &
tool_pid=$!
status=0
wait "$tool_pid" || status=$?
tool_pid=""
exit "$status"

#!/usr/bin/env bash
# Builds vyrk-screenshots and redraws docs/screenshots/: the tool's windows, offscreen, connected
# to the simulated master on 127.0.0.2 (an IO-Link master QMPL10 and a digital one, QMPI10).
# The pictures depend only on the sources, Qt and the DejaVu fonts, so a rerun on the same
# machine changes no byte.
#   scripts/screenshots.sh [build-dir]     (default: the "default" preset, build/default)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

if ! fc-list 2>/dev/null | grep -q 'DejaVuSansCondensed'; then
    echo "screenshots: the DejaVu fonts are missing (apt-get install fonts-dejavu-core fonts-dejavu-extra)" >&2
    exit 1
fi

if [ $# -gt 0 ]; then
    build="$1"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --target vyrk-screenshots
else
    build="$root/build/default"
    cmake --preset default >/dev/null
    cmake --build --preset default --target vyrk-screenshots
fi

out="$root/docs/screenshots"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
"$build/tools/screenshots/vyrk-screenshots" --model QMPL10 "$out"
"$build/tools/screenshots/vyrk-screenshots" --model QMPI10 "$out"

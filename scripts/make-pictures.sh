#!/usr/bin/env bash
# Builds the picture generator and redraws resources/pictures/ and the icon in resources/icons/. The output depends only on the
# generator's source, Qt and the DejaVu fonts, so a rerun on the same machine changes no byte.
#   scripts/make-pictures.sh [build-dir]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/picturegen}"

if ! fc-list 2>/dev/null | grep -q 'DejaVuSans'; then
    echo "make-pictures: the DejaVu fonts are missing (apt-get install fonts-dejavu-core fonts-dejavu-extra)" >&2
    exit 1
fi

cmake -S "$root/tools/picturegen" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vyrk-picturegen
QT_QPA_PLATFORM=offscreen "$build/vyrk-picturegen" "$root/resources/pictures" "$root/resources/icons"

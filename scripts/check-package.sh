#!/usr/bin/env bash
# Checks a built Debian package: unpacks it into a fresh folder (dpkg -x) and starts every
# program from there (--version, --help; the tool offscreen until its connect dialog is
# painted), then runs desktop-file-validate, appstreamcli validate and lintian (errors fail,
# warnings are listed).
#   scripts/check-package.sh PACKAGE.deb [PROGRAM...]     (programs that must be in it)
set -euo pipefail

deb=$1
shift
expected=("$@")
for tool in dpkg-deb desktop-file-validate appstreamcli lintian; do
    command -v "$tool" >/dev/null || { echo "check-package: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d -t vyrk-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root" "$work/runtime" "$work/home"
chmod 700 "$work/runtime"
dpkg-deb -x "$deb" "$root"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "package $(basename "$deb"), version $version"
echo "Depends: $depends"
[[ $depends == *libqt6widgets6* && $depends == *libqt6network6* ]] ||
    fail "Depends does not name the Qt libraries' Debian packages"

# Each program as it would run from the installed system, with nothing of the user's.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
        XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/runtime" \
        ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "$@"
}
programs=()
for p in "$root"/usr/bin/*; do programs+=("$(basename "$p")"); done
for p in "${expected[@]}"; do
    [[ -x $root/usr/bin/$p ]] || fail "$p is not in usr/bin"
done
for p in "${programs[@]}"; do
    out=$(run QT_QPA_PLATFORM=xcb timeout 120 "$root/usr/bin/$p" --version 2>&1) || true
    [[ $out == *" $version" ]] && echo "ok   $p --version: $out" || fail "$p --version: $out"
    out=$(run QT_QPA_PLATFORM=xcb timeout 120 "$root/usr/bin/$p" --help 2>&1) || true
    [[ $out == Usage:* ]] && echo "ok   $p --help" || fail "$p --help: $out"
    [[ -f $root/usr/share/man/man1/$p.1.gz ]] || fail "$p has no manual page"
done
if [[ -x $root/usr/bin/vyrkiolinktool ]]; then
    out=$(run QT_QPA_PLATFORM=offscreen VYRK_EXIT_AFTER_FIRST_PAINT=1 timeout 120 \
        "$root/usr/bin/vyrkiolinktool" 2>&1) || true
    [[ $out == *painted* ]] && echo "ok   vyrkiolinktool: connect dialog painted" ||
        fail "vyrkiolinktool did not paint its connect dialog: $out"
fi

for size in 16 22 24 32 48 64 128 256; do
    ls "$root/usr/share/icons/hicolor/${size}x${size}/apps/"*.png >/dev/null 2>&1 ||
        fail "no ${size}x${size} icon"
done
for desktop in "$root"/usr/share/applications/*.desktop; do
    desktop-file-validate "$desktop" && echo "ok   desktop-file-validate $(basename "$desktop")" ||
        fail "desktop-file-validate $(basename "$desktop")"
done
for metainfo in "$root"/usr/share/metainfo/*.xml; do
    appstreamcli validate --no-net "$metainfo" >"$work/appstream.txt" 2>&1 &&
        echo "ok   appstreamcli validate $(basename "$metainfo")" ||
        { cat "$work/appstream.txt"; fail "appstreamcli validate $(basename "$metainfo")"; }
done
# As root lintian says it would rather not; that is no finding.
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1; then
    echo "ok   lintian: no errors"
else
    fail "lintian"
fi
grep -v 'running with root privileges' "$work/lintian.txt" | sed 's/^/     /' || true

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package checks passed"

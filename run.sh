#!/bin/sh
# Installs what is missing, builds, and starts Orvo in a window.
#
#   ./run.sh          the app
#   ./run.sh --demo   the app with four simulated cameras (status and JPEG
#                     previews, on 127.0.0.10-13) and a simulated phone
#
# --demo is a development aid: it lets the live link take camera status from
# loopback senders (ORVO_LIVE_ALLOW_LOOPBACK=1, off otherwise), and it stops
# the simulators it started when the app exits.
set -eu
cd "$(dirname "$0")"

usage() {
    echo "usage: ./run.sh [--demo]"
}

demo=0
for arg in "$@"; do
    case "$arg" in
    --demo) demo=1 ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "run.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done

# Orvo opens real windows through X11 (or XWayland).
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display: DISPLAY is not set. Start Orvo from a desktop session (X11 or XWayland)." >&2
    exit 1
fi

scripts/install-deps
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$demo" -eq 1 ]; then
    cmake --build build --target orvo-desktop orvo-camera-sim orvo-phone-sim
else
    cmake --build build --target orvo-desktop
fi

export QT_QPA_PLATFORM=xcb

if [ "$demo" -eq 0 ]; then
    exec build/bin/orvo-desktop
fi

children=""
stop_children() {
    for pid in $children; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $children; do
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

logs=build/demo
mkdir -p "$logs"

build/tools/camera-sim/orvo-camera-sim --cameras 4 --first-address 127.0.0.10 >"$logs/camera-sim.log" 2>&1 &
children="$children $!"

# The phone is found by Bonjour through this computer's avahi-daemon, which
# announces it at this computer's own addresses: it listens on all of them
# while the demo runs. Without the daemon it stays on loopback, unlisted.
if command -v avahi-publish >/dev/null 2>&1 && pgrep -x avahi-daemon >/dev/null 2>&1; then
    phone_options="--address 0.0.0.0 --advertise"
else
    phone_options="--address 127.0.0.30"
    echo "run.sh: avahi-daemon is not running; the simulated phone is not advertised." >&2
fi
# shellcheck disable=SC2086
build/tools/phone-sim/orvo-phone-sim $phone_options --name "Demo Phone" \
    --generate A001.mov=24M --generate B001.mov=16M >"$logs/phone-sim.log" 2>&1 &
children="$children $!"

tries=0
until grep -q '^code:' "$logs/phone-sim.log" 2>/dev/null || [ "$tries" -ge 50 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
echo "run.sh: simulated cameras: $logs/camera-sim.log"
echo "run.sh: simulated phone (pairing code and fingerprint):"
sed 's/^/    /' "$logs/phone-sim.log"

status=0
ORVO_LIVE_ALLOW_LOOPBACK=1 build/bin/orvo-desktop || status=$?
exit "$status"

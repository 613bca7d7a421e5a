#!/bin/sh
# Installs what is missing, builds, and starts Orvo in a window.
#
#   ./run.sh          the app
#   ./run.sh --demo   the app with four simulated cameras (status and JPEG
#                     previews, on 127.0.0.10-13) and a simulated phone that
#                     offers a take ready to download and export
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

# The connect sheet lists the phones this computer's avahi-daemon finds, so
# the phone is announced through it at this computer's own addresses and
# listens on all of them while the demo runs. The daemon is asked for on the
# system bus: a process list would also show daemons of other namespaces and
# chroots, which this app cannot use.
avahi_on_system_bus() {
    command -v dbus-send >/dev/null 2>&1 &&
        dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Avahi 2>/dev/null | grep -q 'boolean true'
}

if avahi_on_system_bus && command -v avahi-publish >/dev/null 2>&1; then
    advertised=1
    phone_options="--address 0.0.0.0 --advertise"
else
    advertised=0
    phone_options="--address 127.0.0.30"
fi

# The take (three cameras, a few seconds each, with timing anchors) is made
# with ffmpeg on the first demo run and kept, so the phone's catalog stays
# the same from run to run.
take="$logs/take"
[ -d "$take" ] || echo "run.sh: making the simulated phone's take in $take (once)..."
: >"$logs/phone-sim.log" # no line of an earlier run is read below
# shellcheck disable=SC2086
build/tools/phone-sim/orvo-phone-sim $phone_options --name "Demo Phone" --demo-take "$take" \
    >"$logs/phone-sim.log" 2>&1 &
phone=$!
children="$children $phone"

# It prints its details once the take is ready, "txt:" last.
until grep -q '^txt:' "$logs/phone-sim.log" 2>/dev/null; do
    if ! kill -0 "$phone" 2>/dev/null; then
        echo "run.sh: the simulated phone did not start:" >&2
        sed 's/^/    /' "$logs/phone-sim.log" >&2
        exit 1
    fi
    sleep 0.1
done
printed() {
    sed -n "s/^$1: *//p" "$logs/phone-sim.log" | head -n 1
}
if [ "$advertised" -eq 1 ]; then
    address="$(hostname -I 2>/dev/null | sed 's/ *$//') (all of this computer's addresses)"
else
    address=$(printed address)
fi
echo "run.sh: simulated cameras: $logs/camera-sim.log"
echo "run.sh: simulated phone ($logs/phone-sim.log):"
echo "    name:        $(printed name)"
echo "    address:     $address"
echo "    port:        $(printed port)"
echo "    fingerprint: $(printed shown)"
echo "    code:        $(printed code)"
if [ "$advertised" -eq 0 ]; then
    echo "run.sh: no avahi-daemon answers on the system D-Bus, so the connect sheet cannot list the simulated phone." >&2
    echo "run.sh: start one, then run ./run.sh --demo again:" >&2
    echo "    sudo systemctl start avahi-daemon" >&2
    echo "    (without systemd: sudo service dbus start && sudo avahi-daemon -D)" >&2
fi

status=0
ORVO_LIVE_ALLOW_LOOPBACK=1 build/bin/orvo-desktop || status=$?
exit "$status"

#!/usr/bin/env bash
# The main job: builds WindowViewer and runs it on the live desktop (a Wayland
# session or an X display, whichever it finds). Without either it starts a
# virtual X desktop with two monitors and some moving content, runs the viewer
# for a few seconds, saves a screenshot of the viewer window, prints the PNG's
# path and stops everything it started.
# Arguments are passed to WindowViewer (for example: /output 1).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source scripts/lib.sh

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target WindowViewer
viewer="$root/build/default/windowviewer/WindowViewer"

# A Wayland session: the viewer takes the Wayland host itself (or says why
# it cannot mirror this compositor).
wayland_socket="${WAYLAND_DISPLAY:-}"
if [[ -n "$wayland_socket" && "$wayland_socket" != /* ]]; then
  wayland_socket="${XDG_RUNTIME_DIR:-/nonexistent}/$wayland_socket"
fi
if [[ -n "$wayland_socket" && -S "$wayland_socket" ]]; then
  exec "$viewer" "$@"
fi

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$viewer" "$@"
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# A free display number, chosen by the server itself.
start_private_xvfb "$root/build/xvfb.log" -screen 0 2560x800x24 || exit 1
pids+=("$XVFB_PID")
xrandr --setmonitor left 1280/338x800/211+0+0 screen >/dev/null
xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null

# Moving content on both monitors: a clock, eyes following the pointer, and a
# pointer that keeps travelling across the two monitors.
xclock -update 1 -geometry 300x300+1500+100 2>/dev/null &
pids+=($!)
xeyes -geometry 300x200+1900+450 2>/dev/null &
pids+=($!)
(
  while true; do
    for x in 200 700 1300 1900 2400 1900 1300 700; do
      xdotool mousemove "$x" $((300 + x / 10)) 2>/dev/null || exit 0
      sleep 0.25
    done
  done
) &
pids+=($!)

"$viewer" "$@" &
viewer_pid=$!
pids+=($viewer_pid)
sleep 4

shots="$root/build/screenshots"
mkdir -p "$shots"
shot="$shots/windowviewer.png"
window=$(xdotool search --name "Velmar Skyrift" | head -n 1 || true)
if [[ -n "$window" ]]; then
  import -window "$window" "$shot"
else
  import -window root "$shot"
fi
echo "Screenshot of the viewer: $shot"

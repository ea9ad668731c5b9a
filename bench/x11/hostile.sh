#!/usr/bin/env bash
# Figures for unfriendly desktops, on private Xvfb servers: what a hidden
# viewer costs, how resident memory, descriptors and shared-memory segments
# stand after many rebuilds (WindowViewer through monitor changes, FormViewer
# through Start/Stop), how long the programs take to give up on a display
# that cannot be opened, and what capture costs on servers without DAMAGE
# or with a 16-bit root. Not part of CI; the machine's load shows in the
# figures.
#   BUILD=build/default REBUILDS=20 bench/x11/hostile.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh

build=${BUILD:-build/default}
rebuilds=${REBUILDS:-20}
viewer=$build/windowviewer/WindowViewer
form=$build/formviewer/FormViewer
[[ -x $viewer && -x $form ]] || { echo "build WindowViewer and FormViewer first (in $build)" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
tick=$(getconf CLK_TCK)

segments() { ipcs -m -p | awk -v pid="$1" '$3 == pid {n++} END {print n + 0}'; }

# Starts Xvfb with the given arguments; sets DISPLAY and xvfb_pid.
start_server() {
  start_private_xvfb "$work/xvfb.log" "$@" || exit 1
  xvfb_pid=$XVFB_PID
  pids+=("$xvfb_pid")
}
stop_server() { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }

start_viewer() {
  "$viewer" "$@" >/dev/null 2>&1 &
  viewer_pid=$!
  pids+=("$viewer_pid")
  viewer_window=$(xdotool search --sync --name "Velmar Skyrift" | head -1)
}

echo "== unreachable display (time to the message and exit code)"
for display in ":60999" "not a display" ""; do
  start=$(date +%s.%N)
  set +e; DISPLAY=$display "$viewer" >/dev/null 2>&1; code=$?; set -e
  end=$(date +%s.%N)
  printf '  DISPLAY=%-14s exit %d after %.3f s\n' "\"$display\"" "$code" "$(echo "$end - $start" | bc)"
done

start_server -screen 0 2560x800x24
xrandr --setmonitor left 1280/338x800/211+0+0 screen >/dev/null
xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null
xclock -update 1 -geometry 200x200+1500+100 >/dev/null 2>&1 &
pids+=($!)

echo "== hidden window (WindowViewer, all outputs, a clock ticking on the desktop)"
start_viewer
sleep 2
echo "  shown:    $(cores_used "$viewer_pid" 5) cores"
xdotool windowunmap "$viewer_window"
sleep 1
echo "  unmapped: $(cores_used "$viewer_pid" 5) cores"
xdotool windowmap "$viewer_window"
sleep 1
xdotool windowmove "$viewer_window" 5000 5000
sleep 1
echo "  off-screen: $(cores_used "$viewer_pid" 5) cores"
xdotool windowmove "$viewer_window" 0 0

echo "== WindowViewer through $rebuilds layout storms (10 monitor changes each, then still)"
storm() {
  for _ in 1 2 3 4 5; do
    xrandr --delmonitor right >/dev/null
    sleep 0.05
    xrandr --setmonitor right 1280/338x800/211+1280+0 none >/dev/null
    sleep 0.05
  done
  sleep 2
}
report() { echo "  $1: RSS $(rss_mb "$2") MB, $(fds "$2") descriptors, $(threads "$2") threads, $(segments "$2") segments"; }
storm
report "after 1" "$viewer_pid"
first=$(rss_mb "$viewer_pid")
for _ in $(seq 2 "$rebuilds"); do storm; done
report "after $rebuilds" "$viewer_pid"
last=$(rss_mb "$viewer_pid")
echo "  ratio $(echo "scale=2; $last / $first" | bc)"
kill "$viewer_pid"; wait "$viewer_pid" 2>/dev/null || true

echo "== FormViewer through $rebuilds Start/Stop cycles"
"$form" >/dev/null 2>&1 &
form_pid=$!
pids+=("$form_pid")
form_window=$(xdotool search --sync --name "^Velmar Skyrift$" | head -1)
sleep 1
click() { xdotool mousemove --window "$form_window" "$1" "$2" click 1; }
# Sampled once the run has ended (Stop waits for it up to a second).
cycle() { click 744 290; sleep 1; click 593 289; sleep 1.5; }
cycle
report "after 1" "$form_pid"
first=$(rss_mb "$form_pid")
for _ in $(seq 2 "$rebuilds"); do cycle; done
last=$(rss_mb "$form_pid")
report "after $rebuilds" "$form_pid"
echo "  ratio $(echo "scale=2; $last / $first" | bc)"
kill "$form_pid"; wait "$form_pid" 2>/dev/null || true
stop_server

for server in "-extension DAMAGE -screen 0 1280x800x24" "-screen 0 1280x800x16"; do
  echo "== Xvfb $server: viewer CPU, a clock ticking"
  # shellcheck disable=SC2086
  start_server $server
  xclock -update 1 -geometry 200x200+900+100 >/dev/null 2>&1 &
  clock_pid=$!
  start_viewer
  sleep 2
  if kill -0 "$viewer_pid" 2>/dev/null; then
    echo "  viewer: $(cores_used "$viewer_pid" 5) cores, X server: $(cores_used "$xvfb_pid" 5) cores"
  else
    echo "  the viewer ended"
  fi
  kill "$viewer_pid" "$clock_pid" 2>/dev/null || true
  wait "$viewer_pid" "$clock_pid" 2>/dev/null || true
  stop_server
done

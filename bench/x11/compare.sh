#!/usr/bin/env bash
# Side-by-side comparison on a private 1920x1080 Xvfb: our viewer against
# ffplay (x11grab) and GStreamer (ximagesrc use-damage=true ! videoscale !
# ximagesink), each showing the desktop in a 960x540 window at the
# bottom-right quarter. For each: CPU (fraction of one core) of the viewer
# and of the X server, idle, with a 128x128 area repainted at 30 Hz, and with
# full-screen changes at 60 Hz; frames shown per second; latency from a
# desktop change to the viewer window showing it (median, p95).
# Our viewer is the WindowViewer program when it is built, else the
# host-level mirror loop. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 VIEWERS="ours ffplay gstreamer" bench/x11/compare.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD:-build/default}
seconds=${SECONDS_PER_CASE:-10}
viewers=${VIEWERS:-ours ffplay gstreamer}
load=$build/bench/x11/x11_desktop_load
loop=$build/bench/x11/x11_mirror_loop
viewer=$build/windowviewer/WindowViewer
[[ -x $load && -x $loop ]] || { echo "build the x11 bench programs first (in $build)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.05; done
display=":$(head -1 "$work/display")"
export DISPLAY=$display
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

start_viewer() {
  case $1 in
    ours)
      if [[ -x $viewer ]]; then
        "$viewer" >/dev/null 2>&1 &
        echo $! >"$work/pid"
        xdotool search --sync --name "Velmar Skyrift" windowsize --sync 960 540 windowmove 960 540 >/dev/null 2>&1
      else
        "$loop" --display "$display" --x 960 --y 540 --width 960 --height 540 >/dev/null 2>&1 &
        echo $! >"$work/pid"
      fi ;;
    ffplay)
      SDL_VIDEODRIVER=x11 ffplay -loglevel quiet -an -fflags nobuffer -f x11grab -framerate 60 \
        -video_size 1920x1080 -i "$display" -vf scale=960:540 -left 960 -top 540 -window_title ffplay-peer \
        >/dev/null 2>&1 </dev/null &
      echo $! >"$work/pid" ;;
    gstreamer)
      gst-launch-1.0 -q ximagesrc display-name="$display" use-damage=true ! video/x-raw,framerate=60/1 ! \
        videoscale ! video/x-raw,width=960,height=540 ! ximagesink display="$display" sync=false \
        >/dev/null 2>&1 &
      echo $! >"$work/pid"
      sleep 2
      "$load" --display "$display" --mode place --viewer 960x540 || true ;;
  esac
  sleep 2
}

available() {
  case $1 in
    ours) return 0 ;;
    ffplay) command -v ffplay >/dev/null ;;
    gstreamer) command -v gst-launch-1.0 >/dev/null && gst-inspect-1.0 ximagesrc >/dev/null 2>&1 ;;
  esac
}

printf '%-10s %-6s %12s %12s %8s %14s %12s\n' viewer case "viewer cpu" "xvfb cpu" fps "latency med" "latency p95"
for who in $viewers; do
  if ! available "$who"; then
    printf '%-10s (not installed)\n' "$who"
    continue
  fi
  start_viewer "$who"
  pid=$(cat "$work/pid")
  pids+=("$pid")
  label=$who
  [[ $who == ours && ! -x $viewer ]] && label="ours-loop"
  for case in idle area full; do
    v0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb")
    result=$("$load" --display "$display" --mode "$case" --seconds "$seconds" --viewer 960x540)
    v1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb")
    read -r _ _ _ _ _ fps _ median _ p95 <<<"$result"
    awk -v who="$label" -v c="$case" -v v=$((v1 - v0)) -v x=$((x1 - x0)) -v t="$tick" -v s="$seconds" \
        -v fps="$fps" -v med="$median" -v p95="$p95" \
        'BEGIN { if (c == "idle") { fps = "-"; med = "-"; p95 = "-" } else { med = med " ms"; p95 = p95 " ms" }
                 printf "%-10s %-6s %12.3f %12.3f %8s %14s %12s\n", who, c, v / t / s, x / t / s, fps, med, p95 }'
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 1
done

#!/usr/bin/env bash
# Side-by-side comparison on private Xvfb desktops: our viewer against ffplay
# and GStreamer, each started as a user would start it, showing the captured
# desktop in a 960x540 window that lies to its right, outside every captured
# monitor:
#   ffplay -f x11grab -framerate 60 -video_size WxH -i :N+0,0 -x 960 -y 540
#   gst-launch-1.0 ximagesrc use-damage=true ! videoconvert ! videoscale ! ximagesink
# (the GStreamer window resized to 960x540 afterwards, as a user would drag
# it). Three desktops: 1080p (one 1920x1080 monitor), 4k (one 3840x2160
# monitor) and 3x4k (three 3840x2160 monitors side by side, 11520x2160,
# composed into one image). For each viewer and desktop: CPU (fraction of one
# core) of the viewer and of the X server, idle, with a 128x128 area
# repainted at 30 Hz, and with full-screen changes at 60 Hz. The row "none"
# is the server with the same load, the same latency probe and a still
# 960x540 window but no viewer: the server's work for a viewer ("for it") is
# its CPU less that. Then the changes the X server painted per second (at
# most 60; the most any viewer can show); frames shown per second; latency
# from a desktop change to the viewer window showing it (median, p95); the
# viewer's peak resident memory; and, for the peers, the ratio of viewer +
# server to ours in the same case, and of viewer + its server share to ours.
# Our viewer is the WindowViewer program when it is built, else the
# host-level mirror loop. The peers come from bench/x11/install-peers.sh.
# Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 DESKTOPS="1080p 4k 3x4k" \
#   VIEWERS="none ours ffplay gstreamer" bench/x11/compare.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh

build=${BUILD:-build/default}
seconds=${SECONDS_PER_CASE:-10}
viewers=${VIEWERS:-none ours ffplay gstreamer}
desktops=${DESKTOPS:-1080p 4k 3x4k}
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

# Starts Xvfb with the desktop's monitors and, right of them, room for the
# viewer that no monitor covers; sets DISPLAY, SIZE (the desktop's), xvfb.
start_desktop() {
  local monitors=()
  case $1 in
    1080p) SIZE=1920x1080
           monitors=("desktop 1920/508x1080/286+0+0 screen") ;;
    4k) SIZE=3840x2160
        monitors=("desktop 3840/800x2160/450+0+0 screen") ;;
    3x4k) SIZE=11520x2160
          monitors=("left 3840/800x2160/450+0+0 screen" "middle 3840/800x2160/450+3840+0 none"
                    "right 3840/800x2160/450+7680+0 none") ;;
    *) echo "unknown desktop $1" >&2; exit 1 ;;
  esac
  start_private_xvfb "$work/xvfb.log" -screen 0 "$((${SIZE%x*} + 960))x${SIZE#*x}x24" || exit 1
  xvfb=$XVFB_PID
  pids+=("$xvfb")
  for monitor in "${monitors[@]}"; do
    # shellcheck disable=SC2086 # name, geometry and output are three words
    xrandr --setmonitor $monitor >/dev/null
  done
}

start_viewer() {
  local width=${SIZE%x*} height=${SIZE#*x}
  case $1 in
    ours)
      if [[ -x $viewer ]]; then
        "$viewer" >/dev/null 2>&1 &
        echo $! >"$work/pid"
        xdotool search --sync --name "Velmar Skyrift" windowsize --sync 960 540 windowmove "$width" 0 >/dev/null 2>&1
      else
        "$loop" --display "$DISPLAY" --x "$width" --y 0 --width 960 --height 540 >/dev/null 2>&1 &
        echo $! >"$work/pid"
      fi ;;
    none)
      xlogo -geometry "960x540+$width+0" >/dev/null 2>&1 &
      echo $! >"$work/pid" ;;
    ffplay)
      ffplay -loglevel quiet -f x11grab -framerate 60 -video_size "$SIZE" -i "$DISPLAY+0,0" \
        -x 960 -y 540 -left "$width" -top 0 -window_title ffplay-peer >/dev/null 2>&1 </dev/null &
      echo $! >"$work/pid" ;;
    gstreamer)
      gst-launch-1.0 -q ximagesrc use-damage=true startx=0 starty=0 endx=$((width - 1)) endy=$((height - 1)) ! \
        videoconvert ! videoscale ! ximagesink >/dev/null 2>&1 &
      echo $! >"$work/pid"
      xdotool search --sync --name '^gst-launch' windowsize --sync 960 540 windowmove "$width" 0 >/dev/null 2>&1 || true ;;
  esac
  sleep 2
}

available() {
  case $1 in
    ours | none) return 0 ;;
    ffplay) command -v ffplay >/dev/null ;;
    gstreamer) command -v gst-launch-1.0 >/dev/null && gst-inspect-1.0 ximagesrc >/dev/null 2>&1 ;;
  esac
}

echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-10s %-5s %8s %8s %8s %10s %9s %6s %10s %10s %6s %9s %9s\n' \
  desktop viewer case viewer server "for it" "v+server" painted/s fps "lat med" "lat p95" "rss MB" "v+s/ours" "v+for/ours"
for desktop in $desktops; do
  start_desktop "$desktop"
  declare -A ours_sum=() ours_share=() alone=()
  for who in $viewers; do
    if ! available "$who"; then
      printf '%-8s %-10s (not installed: bench/x11/install-peers.sh)\n' "$desktop" "$who"
      continue
    fi
    start_viewer "$who"
    pid=$(cat "$work/pid")
    pids+=("$pid")
    label=$who
    [[ $who == ours && ! -x $viewer ]] && label="ours-loop"
    for case in idle area full; do
      if ! kill -0 "$pid" 2>/dev/null; then
        printf '%-8s %-10s %-5s (the viewer has ended)\n' "$desktop" "$label" "$case"
        continue
      fi
      v0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb")
      result=$("$load" --display "$DISPLAY" --mode "$case" --seconds "$seconds" --viewer 960x540 --desktop "$SIZE")
      v1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb")
      read -r _ changes _ _ _ fps _ median _ p95 <<<"$result"
      cpu=$(cores $((v1 - v0)) "$seconds")
      [[ $who == none ]] && cpu=0.000
      server=$(cores $((x1 - x0)) "$seconds")
      [[ $who == none ]] && alone[$case]=$server
      share=$(awk -v s="$server" -v a="${alone[$case]:-}" 'BEGIN { if (a == "") print "-"; else printf "%.3f", s - a }')
      if [[ $who == ours ]]; then
        ours_sum[$case]=$(awk -v c="$cpu" -v s="$server" 'BEGIN { printf "%.3f", c + s }')
        ours_share[$case]=$(awk -v c="$cpu" -v s="$share" 'BEGIN { if (s == "-") print ""; else printf "%.3f", c + s }')
      fi
      awk -v d="$desktop" -v who="$label" -v c="$case" -v cpu="$cpu" -v server="$server" -v share="$share" \
          -v s="$seconds" -v changes="$changes" -v fps="$fps" -v med="$median" -v p95="$p95" \
          -v rss="$(peak_rss_mb "$pid")" -v osum="${ours_sum[$case]:-}" -v oshare="${ours_share[$case]:-}" \
          'BEGIN { painted = sprintf("%.1f", changes / s)
                   if (c == "idle" || who == "none") { fps = "-"; med = "-"; p95 = "-" } else { med = med " ms"; p95 = p95 " ms" }
                   if (c == "idle") painted = "-"
                   sum = cpu + server
                   peer = who != "ours" && who != "ours-loop" && who != "none"
                   r1 = (peer && osum != "" && osum >= 0.005) ? sprintf("%.1f", sum / osum) : "-"
                   r2 = (peer && oshare != "" && share != "-" && oshare >= 0.005) ? sprintf("%.1f", (cpu + share) / oshare) : "-"
                   if (who == "none") rss = "-"
                   printf "%-8s %-10s %-5s %8.3f %8.3f %8s %10.3f %9s %6s %10s %10s %6s %9s %9s\n",
                          d, who, c, cpu, server, share, sum, painted, fps, med, p95, rss, r1, r2 }'
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 1
  done
  unset ours_sum ours_share alone
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

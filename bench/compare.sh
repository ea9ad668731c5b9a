#!/usr/bin/env bash
# The X11 and the Wayland comparison tables in one run, each viewer beside
# the display server's or compositor's CPU: bench/x11/compare.sh, then
# bench/wayland/compare.sh, with the same settings (BUILD, SECONDS_PER_CASE;
# DESKTOPS for X11, WAYLAND_SIZES for the one sway output, the first with
# grim and wf-recorder beside; REFRESH for that output's mode, 60 Hz unless
# told). Installs the peers first. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 DESKTOPS="1080p 4k" WAYLAND_SIZES="1920x1080 3840x2160" bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/x11/install-peers.sh >/dev/null
bash bench/wayland/install-peers.sh >/dev/null
echo "== X11 (Xvfb)"
VIEWERS=${X11_VIEWERS:-none ours ffplay gstreamer} bash bench/x11/compare.sh
beside=1
for size in ${WAYLAND_SIZES:-1920x1080 3840x2160}; do
  echo
  echo "== Wayland (headless sway, one $size output)"
  SIZE=$size BESIDE=$beside VIEWERS=${WAYLAND_VIEWERS:-none ours wayvnc} bash bench/wayland/compare.sh
  beside=0
done

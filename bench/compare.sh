#!/usr/bin/env bash
# The X11 and the Wayland comparison tables in one run, each viewer beside
# the display server's or compositor's CPU: bench/x11/compare.sh, then
# bench/wayland/compare.sh, with the same settings (BUILD, SECONDS_PER_CASE;
# DESKTOPS for X11). Installs the peers first. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 DESKTOPS="1080p 4k" bench/compare.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash bench/x11/install-peers.sh >/dev/null
bash bench/wayland/install-peers.sh >/dev/null
echo "== X11 (Xvfb)"
VIEWERS=${X11_VIEWERS:-none ours ffplay gstreamer} bash bench/x11/compare.sh
echo
echo "== Wayland (headless sway, one 1920x1080 output)"
VIEWERS=${WAYLAND_VIEWERS:-none ours wayvnc} bash bench/wayland/compare.sh

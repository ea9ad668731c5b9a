#!/usr/bin/env bash
# The portal path's figures on a real GNOME desktop: headless mutter with one
# 1920x1080 monitor, xdg-desktop-portal with its GNOME backend (the private
# desktop of tests/e2e/gnome/gnome-stack.sh). Our viewer mirrors it in its
# own window; the desktop is idle, repaints 128x128 at 30 Hz, or the whole
# desktop at 60 Hz. With PERF=1 the top entries of a profile of the viewer
# under each load follow. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 [PERF=1] bench/portal/gnome.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
build=${BUILD:-build/default}
for program in "$build/windowviewer/WindowViewer" "$build/bench/portal/portal_gnome_bench"; do
  [[ -x $program ]] || { echo "build $program first" >&2; exit 1; }
done
source tests/e2e/gnome/gnome-stack.sh
gnome_stack_run --monitor 1920x1080 --with "$build/windowviewer/WindowViewer" \
  "$build/bench/portal/portal_gnome_bench" "${SECONDS_PER_CASE:-10}" ${PERF:+perf}

#!/usr/bin/env bash
# The Windows build's checks on an independent runtime. Runs inside a Wine
# session with a display (scripts/wine-session.sh --display):
# * every cross-built test program (tests/*_tests.exe);
# * WindowViewer.exe, watched by ViewerProbe.exe: its window, its box, and its
#   exit code (0) once the probe has closed the box;
# * FormViewer.exe, driven by FormProbe.exe (FormViewerUnderWine.sh).
#
#   RunUnderWine.sh <Windows build directory>
set -euo pipefail

windows=$1
failures=()

# A program that hangs on the runtime fails after five minutes instead of
# holding up the whole run.
for test in "$windows"/tests/*_tests.exe; do
  name=$(basename "$test" .exe)
  echo "=== wine: $name"
  if ! timeout -k 10 300 wine "$test" --gtest_brief=1; then failures+=("$name"); fi
done

echo "=== wine: WindowViewer.exe"
wine "$windows/WindowViewer.exe" &
viewer=$!
probe=0
timeout -k 10 120 wine "$windows/tests/ViewerProbe.exe" 60 || probe=$?
# The box is closed: the viewer ends on its own; a hang is a failure.
for _ in $(seq 300); do
  kill -0 "$viewer" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$viewer" 2>/dev/null; then
  echo "WindowViewer.exe still runs 30 s after its box was closed" >&2
  kill "$viewer" 2>/dev/null || true
  failures+=("WindowViewer (did not end)")
fi
viewer_status=0
wait "$viewer" || viewer_status=$?
echo "WindowViewer.exe ended with exit code $viewer_status"
((probe == 0)) || failures+=("WindowViewer (probe)")
((viewer_status == 0)) || failures+=("WindowViewer (exit code $viewer_status)")

# Last: it sets the Windows version that the prefix reports.
bash "$(dirname "$0")/FormViewerUnderWine.sh" "$windows" || failures+=("FormViewer")

if ((${#failures[@]})); then
  echo "under Wine, failed: ${failures[*]}" >&2
  exit 1
fi
echo "under Wine: all passed"

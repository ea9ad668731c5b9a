#!/usr/bin/env bash
# Installs the peers that bench/x11/compare.sh measures our viewer against
# (ffplay, GStreamer's ximagesrc, videoscale and ximagesink) and the profiler,
# beside the project's own packages. Not needed by the build, the tests or CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/setup.sh ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
  gstreamer1.0-x linux-perf

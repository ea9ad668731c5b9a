#!/usr/bin/env bash
# The portal path's figures on a private headless desktop (portal-stack.sh,
# played portal, one 1920x1080 output): our viewer against GStreamer's
# pipewiresrc on the same stream, then our capture latency. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 bench/portal/compare.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD:-build/default}
exec bash tests/hosts/portal/portal-stack.sh --no-portal --output 1920x1080 --floating \
  --with "$build/windowviewer/WindowViewer" "$build/bench/portal/portal_bench" "${SECONDS_PER_CASE:-10}"

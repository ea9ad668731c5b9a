#!/usr/bin/env bash
# Installs the peers that bench/wayland/compare.sh measures our viewer against
# (wayvnc with gvncviewer as its one client, and jq to place that window;
# wf-recorder) and the profiler, beside the project's own packages. Not
# needed by the build, the tests or CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/setup.sh wayvnc gvncviewer wf-recorder jq linux-perf

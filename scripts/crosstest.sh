#!/usr/bin/env bash
# Runs the Windows build (scripts/crossbuild.sh builds it) on an independent
# runtime: Wine, in a private prefix on a private X display. The cross-built
# tests, Direct3D 11 drawing with the embedded shaders, and WindowViewer.exe
# itself, watched from outside.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
exec bash scripts/wine-session.sh --display bash cross/tests/RunUnderWine.sh build/crossbuild/windows

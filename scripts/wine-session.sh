#!/usr/bin/env bash
# Runs one command inside a private Wine set-up, so that Windows programs can
# be run and tested without touching the user's own Wine or desktop:
#
#   bash scripts/wine-session.sh [--display] <command> [arguments...]
#
# * a fresh 64-bit prefix in a temporary directory, made once (wineboot) for
#   the whole command however many programs it runs;
# * Wine's debug output off (WINEDEBUG=-all unless the caller sets it), and
#   none of the add-ons that a new prefix would otherwise offer to download;
# * with --display, a private Xvfb (with GLX, so Wine's Direct3D can draw on
#   Mesa's software rasterizer) as DISPLAY; without it no display at all.
#
# Inside the command, `wine program.exe ...` runs in that set-up and
# $SKYRIFT_WINE_PREFIX names the prefix. Everything is taken down afterwards;
# the command's exit code is the script's.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

with_display=0
if [[ ${1:-} == --display ]]; then
  with_display=1
  shift
fi
if (($# == 0)); then
  echo "usage: wine-session.sh [--display] <command> [arguments...]" >&2
  exit 2
fi

for tool in wine wineserver; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/skyrift-wine.XXXXXX")
xvfb_pid=
cleanup() {
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$prefix"
}
trap cleanup EXIT

export WINEPREFIX=$prefix SKYRIFT_WINE_PREFIX=$prefix WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: a new prefix would offer to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY

if ((with_display)); then
  start_private_xvfb "$prefix/xvfb.log" -screen 0 1280x1024x24 +extension GLX || exit 1
  xvfb_pid=$XVFB_PID
else
  unset DISPLAY
fi

started=$(date +%s)
wine wineboot -i >"$prefix/wineboot.log" 2>&1 || {
  echo "wine-session: wineboot failed:" >&2
  cat "$prefix/wineboot.log" >&2
  exit 1
}
wineserver -w
echo "wine-session: prefix ready in $(($(date +%s) - started)) s ($(wine --version))"

status=0
"$@" || status=$?
exit "$status"

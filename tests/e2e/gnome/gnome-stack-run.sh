#!/usr/bin/env bash
# Runs a program inside a private headless GNOME desktop (gnome-stack.sh):
#   gnome-stack-run.sh [--no-x11] [--monitor WxH]... [--with FILE]... PROGRAM [ARGS...]
# Exits 77 (skipped) with the reason when this machine has no GNOME desktop
# to start.
set -uo pipefail
here=$(dirname "$(readlink -f "$0")")
for tool in mutter /usr/libexec/xdg-desktop-portal-gnome /usr/libexec/xdg-desktop-portal pipewire wireplumber \
  dbus-run-session gst-launch-1.0; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: no GNOME desktop here: $tool is missing (bash scripts/setup.sh installs it)" >&2
    exit 77
  fi
done
source "$here/gnome-stack.sh"
gnome_stack_run "$@"

#!/usr/bin/env bash
# The unprivileged user the headless compositor runs as when the tests run as
# root (sway refuses root): made before the live Wayland tests, removed after.
set -euo pipefail
user=skyrift-wayland
[[ $(id -u) -eq 0 ]] || exit 0
case "${1:-}" in
  create) id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ;;
  remove) if id "$user" >/dev/null 2>&1; then userdel "$user"; fi ;;
  *) echo "usage: $0 create|remove" >&2; exit 2 ;;
esac

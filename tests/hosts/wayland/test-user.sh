#!/usr/bin/env bash
# The unprivileged user the headless compositor runs as when the tests run as
# root (sway refuses root): made before the live Wayland tests, removed after.
set -euo pipefail
user=skyrift-wayland
[[ $(id -u) -eq 0 ]] || exit 0
case "${1:-}" in
  create) id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ;;
  remove)
    # A compositor may take a moment to end after its test; another test run
    # on the same machine may still be using the user, and then keeps it.
    for _ in $(seq 30); do
      id "$user" >/dev/null 2>&1 || exit 0
      userdel "$user" 2>/dev/null && exit 0
      sleep 0.1
    done
    echo "$user is still in use; left in place" >&2 ;;
  *) echo "usage: $0 create|remove" >&2; exit 2 ;;
esac

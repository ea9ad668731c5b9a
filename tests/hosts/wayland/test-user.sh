#!/usr/bin/env bash
# The unprivileged user the headless compositor runs as when the tests run as
# root (sway refuses root): made before the live Wayland tests, removed after.
set -euo pipefail
source "$(dirname "$0")/../../../scripts/lib.sh"
user=skyrift-wayland
[[ $(id -u) -eq 0 ]] || exit 0
case "${1:-}" in
  create) create_test_user "$user" || true ;;
  remove) remove_test_user "$user" || true ;;
  *) echo "usage: $0 create|remove" >&2; exit 2 ;;
esac

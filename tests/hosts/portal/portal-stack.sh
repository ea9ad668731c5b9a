#!/usr/bin/env bash
# Runs a test program inside a private headless Wayland desktop that offers
# the screen-cast portal: sway (headless, pixman), its own session bus,
# PipeWire, WirePlumber, xdg-desktop-portal and xdg-desktop-portal-wlr set to
# share an output without asking. sway refuses to run as root, so as root the
# whole desktop runs as an unprivileged user made for the run and removed
# after it.
#
#   portal-stack.sh [--refuse | --no-portal] [--with FILE]... [--output WxH] [--floating] PROGRAM [ARGS...]
#
# --refuse points the portal at an output that does not exist, so every
# screen-cast request is refused; --no-portal starts no portal, for a program
# that plays it. --with copies a further program beside PROGRAM, where
# $SKYRIFT_STACK_BIN finds it. --output sizes the one output (640x480);
# --floating lets the viewer's window keep its own size.
set -euo pipefail

refuse=0
mode=live
extras=()
output_size=640x480
floating=0
while (($#)); do
  case "$1" in
    --refuse) refuse=1; mode=refuse; shift ;;
    --no-portal) mode=fake; shift ;;
    --with) extras+=("$(readlink -f "$2")"); shift 2 ;;
    --output) output_size=$2; shift 2 ;;
    --floating) floating=1; shift ;;
    *) break ;;
  esac
done
program=$(readlink -f "$1"); shift
here=$(dirname "$(readlink -f "$0")")
source "$here/../../../scripts/lib.sh"
user=skyrift-portal

# One desktop at a time: they share the user.
exec 9>/tmp/skyrift-portal-stack.lock
flock 9

work=$(mktemp -d /tmp/skyrift-portal.XXXXXX)
made_user=0
cleanup() {
  local status=$?
  # Services the bus started end with it, a moment after the run; a
  # failure here must not end the clean-up before the work folder goes.
  if ((made_user)); then remove_test_user "$user" --force || true; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

run_as=()
if [[ $(id -u) -eq 0 ]]; then
  create_test_user "$user" "$work/home" && made_user=1
  run_as=(runuser -u "$user" --)
fi

mkdir -p "$work/bin" "$work/home/.config/xdg-desktop-portal-wlr" "$work/runtime"
# The program may live where the user cannot read (a clone under /root).
cp "$program" "${extras[@]}" "$work/bin/"
cp "$here/portal-stack-inside.sh" "$work/bin/"
output=HEADLESS-1
((refuse)) && output=NO-SUCH-OUTPUT
cat > "$work/home/.config/xdg-desktop-portal-wlr/config" <<CONFIG
[screencast]
chooser_type=none
output_name=$output
CONFIG
chmod 700 "$work/runtime"
if ((${#run_as[@]})); then chown -R "$user" "$work"; fi
chmod 755 "$work"

exec 3>&1
env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$work/home" \
  XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_STATE_HOME="$work/home/.local/state" XDG_CURRENT_DESKTOP=sway \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" TSAN_OPTIONS="${TSAN_OPTIONS:-}" \
  SKYRIFT_PORTAL_STACK="$mode" SKYRIFT_STACK_BIN="$work/bin" \
  SKYRIFT_STACK_OUTPUT="$output_size" SKYRIFT_STACK_FLOATING="$floating" \
  "${run_as[@]}" dbus-run-session -- bash "$work/bin/portal-stack-inside.sh" "$work" \
  "$work/bin/$(basename "$program")" "$@"

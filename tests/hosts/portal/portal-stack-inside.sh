#!/usr/bin/env bash
# The desktop of portal-stack.sh, started inside its session bus:
#   portal-stack-inside.sh WORK PROGRAM [ARGS...]
set -uo pipefail
work=$1; shift
logs=$work/logs
mkdir -p "$logs"
pids=()
stop() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap stop EXIT
fail() {
  echo "portal stack: $*" >&2
  for log in "$logs"/*; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}
# Each service gets 30 s: on a loaded machine (a CI runner with two cores,
# other suites in parallel) D-Bus activation of the portal alone can take
# more than ten.
wait_for() {  # wait_for WHAT COMMAND...
  local what=$1; shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what did not come up"
}

cat > "$work/sway.config" <<CONFIG
output HEADLESS-1 resolution ${SKYRIFT_STACK_OUTPUT:-640x480} position 0 0 bg #FF0000 solid_color
xwayland disable
CONFIG
if [[ ${SKYRIFT_STACK_FLOATING:-0} == 1 ]]; then
  echo 'for_window [app_id="VelmarSkyrift"] floating enable' >>"$work/sway.config"
fi
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
  sway -c "$work/sway.config" >"$logs/sway" 2>&1 &
pids+=($!)
wait_for sway test -S "$XDG_RUNTIME_DIR/wayland-1"
export WAYLAND_DISPLAY=wayland-1
export SWAYSOCK
SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
wait_for "sway's IPC" swaymsg -t get_outputs
# Services the bus starts must find the compositor.
dbus-update-activation-environment WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP

pipewire >"$logs/pipewire" 2>&1 &
pids+=($!)
wait_for pipewire test -S "$XDG_RUNTIME_DIR/pipewire-0"
wireplumber >"$logs/wireplumber" 2>&1 &
pids+=($!)
# The screen-cast backend is started by the bus when the portal asks for it,
# and again after a test has ended it.
if [[ $SKYRIFT_PORTAL_STACK != fake ]]; then
  /usr/libexec/xdg-desktop-portal >"$logs/xdg-desktop-portal" 2>&1 &
  pids+=($!)
  # The portal knows what it can share once it has reached its backend. The
  # question must not start a second portal through the bus while the first
  # is still coming up: the two race for the name and, on a loaded machine,
  # the one that wins can be left without its screen-cast backend.
  sources() {
    busctl --user --auto-start=no call org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
      org.freedesktop.DBus.Properties Get ss org.freedesktop.portal.ScreenCast AvailableSourceTypes 2>/dev/null |
      grep -qv '^v u 0$'
  }
  wait_for "the desktop portal's screen cast" sources
fi
# WirePlumber links streams once it has seen the graph.
wait_for wireplumber pw-cli info 0

"$@"
status=$?
if ((status)); then
  for log in "$logs"/*; do echo "--- $log" >&2; tail -n 15 "$log" >&2; done
fi
exit "$status"

# A private headless GNOME desktop for tests and benchmarks: its own session
# bus, PipeWire, WirePlumber, headless mutter with virtual monitors, and the
# desktop portal with its GNOME backend. Compositors refuse root, so as root
# the desktop runs as an unprivileged user made for the run and removed after
# it. Sourced; bash only.
#
#   gnome_stack_run [--no-x11] [--monitor WxH]... [--with FILE]... PROGRAM [ARGS...]
#
# runs PROGRAM (copied beside the desktop, with every --with file, where
# $SKYRIFT_STACK_BIN finds them) inside the desktop and returns its exit
# status. The monitors default to one of 1024x768. Inside, the program finds
# WAYLAND_DISPLAY, DISPLAY (unless --no-x11), SKYRIFT_GNOME_MONITORS (the
# sizes, comma-separated) and SKYRIFT_GNOME_LOGS. Every process of the
# desktop is ended by its process id when the program ends, also after a
# failure; nothing of the run is left behind.

gnome_stack_user=skyrift-gnome
# The users' part of the project's shell library; the copy of this file that
# runs inside the desktop does without it.
_gnome_stack_lib=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../../../scripts/lib.sh
[[ -f $_gnome_stack_lib ]] && source "$_gnome_stack_lib"

# Every process that runs with the desktop's runtime folder in its
# environment: what we started, and what the bus started for us.
_gnome_stack_members() {
  local runtime=$1 proc pid
  [[ -n $runtime ]] || return 0
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    { tr '\0' '\n' <"$proc/environ" | grep -qxF "XDG_RUNTIME_DIR=$runtime"; } 2>/dev/null && echo "$pid"
  done
}

_gnome_stack_end_members() {
  local runtime=$1 pid pids signal
  for signal in TERM KILL; do
    pids=$(_gnome_stack_members "$runtime")
    [[ -z $pids ]] && return 0
    for pid in $pids; do kill "-$signal" "$pid" 2>/dev/null || true; done
    for _ in $(seq 30); do
      [[ -z $(_gnome_stack_members "$runtime") ]] && return 0
      sleep 0.1
    done
  done
}

# What a run leaves: its processes, its folder, its user. Also run when the
# caller is interrupted, and safe under errexit.
_gnome_stack_clean_up() {
  [[ -n ${_gnome_stack_work:-} ]] || return 0
  # Whatever outlived the bus (a service it started, a stuck child).
  _gnome_stack_end_members "$_gnome_stack_work/runtime" || true
  # Pictures a failing test left, to look at.
  cp "$_gnome_stack_work"/bin/failed-*.ppm . 2>/dev/null || true
  if ((_gnome_stack_made_user)); then remove_test_user "$gnome_stack_user" || true; fi
  rm -rf "$_gnome_stack_work"
  _gnome_stack_work=
}

gnome_stack_run() {
  local no_x11=0 monitors=() extras=() status=0
  while (($#)); do
    case "$1" in
      --no-x11) no_x11=1; shift ;;
      --monitor) monitors+=("$2"); shift 2 ;;
      --with) extras+=("$(readlink -f "$2")"); shift 2 ;;
      *) break ;;
    esac
  done
  ((${#monitors[@]})) || monitors=(1024x768)
  local program here status
  program=$(readlink -f "$1"); shift
  here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

  # One desktop at a time: they share the user, and mutter's X display.
  exec {lock}>/tmp/skyrift-gnome-stack.lock
  flock "$lock"

  local work run_as=()
  work=$(mktemp -d /tmp/skyrift-gnome.XXXXXX)
  _gnome_stack_work=$work _gnome_stack_made_user=0
  trap '_gnome_stack_clean_up; exit 130' INT TERM
  if [[ $(id -u) -eq 0 ]]; then
    if create_test_user "$gnome_stack_user" "$work/home"; then _gnome_stack_made_user=1; fi
    run_as=(runuser -u "$gnome_stack_user" --)
  fi
  mkdir -p "$work/bin" "$work/home" "$work/runtime" "$work/logs"
  # The program may live where the user cannot read (a clone under /root).
  cp "$program" "${extras[@]}" "$work/bin/"
  cp "$here/gnome-stack.sh" "$work/bin/"
  # Sanitizer suppressions, where the desktop's user can read them.
  local tsan=${TSAN_OPTIONS:-} lsan=${LSAN_OPTIONS:-} file
  for file in $(echo "$tsan $lsan" | grep -o 'suppressions=[^: ]*' | cut -d= -f2); do
    cp "$file" "$work/bin/$(basename "$file")"
    tsan=${tsan//$file/$work/bin/$(basename "$file")}
    lsan=${lsan//$file/$work/bin/$(basename "$file")}
  done
  chmod 700 "$work/runtime"
  if ((${#run_as[@]})); then chown -R "$gnome_stack_user" "$work"; fi
  chmod 755 "$work"

  local sizes
  sizes=$(IFS=,; echo "${monitors[*]}")
  env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_STATE_HOME="$work/home/.local/state" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" TSAN_OPTIONS="$tsan" LSAN_OPTIONS="$lsan" \
    SKYRIFT_STACK_BIN="$work/bin" SKYRIFT_GNOME_LOGS="$work/logs" SKYRIFT_GNOME_MONITORS="$sizes" \
    SKYRIFT_GNOME_NO_X11="$no_x11" \
    "${run_as[@]}" dbus-run-session -- bash -c 'source "$1"; shift; _gnome_stack_inside "$@"' \
    gnome-stack "$work/bin/gnome-stack.sh" "$work/bin/$(basename "$program")" "$@" || status=$?

  trap - INT TERM
  _gnome_stack_clean_up
  exec {lock}>&-
  return "$status"
}

# Inside the session bus, as the desktop's user.
_gnome_stack_inside() {
  local logs=$SKYRIFT_GNOME_LOGS pids=() status
  _gnome_stack_stop() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
    for i in "${pids[@]}"; do wait "$i" 2>/dev/null; done
  }
  _gnome_stack_fail() {
    echo "gnome stack: $*" >&2
    local log
    for log in "$logs"/*; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
    _gnome_stack_stop
    return 1
  }
  _gnome_stack_wait() {  # WHAT COMMAND...
    local what=$1; shift
    for _ in $(seq 150); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    _gnome_stack_fail "$what did not come up"
  }
  _gnome_stack_has_name() {
    busctl --user --auto-start=no status "$1" >/dev/null 2>&1
  }
  # No accessibility bus and no settings daemon: nothing that asks for them.
  export NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory

  pipewire >"$logs/pipewire" 2>&1 &
  pids+=($!)
  _gnome_stack_wait pipewire test -S "$XDG_RUNTIME_DIR/pipewire-0" || return 1
  wireplumber >"$logs/wireplumber" 2>&1 &
  pids+=($!)

  local args=(--headless --wayland --wayland-display skyrift-gnome --sm-disable) size
  [[ $SKYRIFT_GNOME_NO_X11 == 1 ]] && args+=(--no-x11)
  IFS=, read -ra sizes <<<"$SKYRIFT_GNOME_MONITORS"
  for size in "${sizes[@]}"; do args+=(--virtual-monitor "$size"); done
  mutter "${args[@]}" >"$logs/mutter" 2>&1 &
  pids+=($!)
  _gnome_stack_wait mutter test -S "$XDG_RUNTIME_DIR/skyrift-gnome" || return 1
  export WAYLAND_DISPLAY=skyrift-gnome
  _gnome_stack_wait "mutter's screen cast" _gnome_stack_has_name org.gnome.Mutter.ScreenCast || return 1
  if [[ $SKYRIFT_GNOME_NO_X11 != 1 ]]; then
    _gnome_stack_wait "mutter's X display" grep -q 'Using public X11 display' "$logs/mutter" || return 1
    DISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$logs/mutter" | head -n 1)
    export DISPLAY
    # Mutter's XWayland lets in only those with its cookie.
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
    [[ -n $XAUTHORITY ]] || { _gnome_stack_fail "mutter's X authority file is missing"; return 1; }
    export XAUTHORITY
  fi
  dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP NO_AT_BRIDGE GTK_A11Y GSETTINGS_BACKEND \
    ${DISPLAY:+DISPLAY XAUTHORITY}

  # The backends before the portal, each ours to end, none started by the bus.
  /usr/libexec/xdg-permission-store >"$logs/permission-store" 2>&1 &
  pids+=($!)
  /usr/libexec/xdg-desktop-portal-gnome >"$logs/portal-gnome" 2>&1 &
  pids+=($!)
  /usr/libexec/xdg-desktop-portal-gtk >"$logs/portal-gtk" 2>&1 &
  pids+=($!)
  _gnome_stack_wait "the GNOME portal backend" _gnome_stack_has_name org.freedesktop.impl.portal.desktop.gnome || return 1
  /usr/libexec/xdg-desktop-portal >"$logs/xdg-desktop-portal" 2>&1 &
  pids+=($!)
  _gnome_stack_sources() {
    busctl --user --auto-start=no call org.freedesktop.portal.Desktop /org/freedesktop/portal/desktop \
      org.freedesktop.DBus.Properties Get ss org.freedesktop.portal.ScreenCast AvailableSourceTypes 2>/dev/null |
      grep -qv '^v u 0$'
  }
  _gnome_stack_wait "the desktop portal's screen cast" _gnome_stack_sources || return 1
  _gnome_stack_wait wireplumber pw-cli info 0 || return 1

  "$@"
  status=$?
  if ((status)); then
    local log
    for log in "$logs"/*; do echo "--- $log" >&2; tail -n 15 "$log" >&2; done
  fi
  _gnome_stack_stop
  return "$status"
}

#!/usr/bin/env bash
# The Wayland figures on a private headless sway with one 1920x1080 output:
# our viewer showing the output in a 960x540 window at the bottom-right
# quarter. CPU (fraction of one core) of the viewer and of the compositor,
# idle, with a 128x128 area repainted at 30 Hz and with full-output changes
# at 60 Hz; frames shown per second; latency from a change to the viewer
# window showing it (median, p95), read back through the screen copy. Beside
# it, in the same run: grim capturing the output once per frame, and
# wf-recorder (Debian package wf-recorder) where it is installed. Not part of CI.
#   BUILD=build/default SECONDS_PER_CASE=10 bench/wayland/compare.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/lib.sh

build=${BUILD:-build/default}
seconds=${SECONDS_PER_CASE:-10}
load=$root/$build/bench/wayland/wayland_desktop_load
viewer=$root/$build/windowviewer/WindowViewer
[[ -x $load && -x $viewer ]] || { echo "build WindowViewer and the wayland bench program first (in $build)" >&2; exit 1; }
command -v sway >/dev/null || { echo "sway is missing" >&2; exit 1; }

runtime=$(mktemp -d /tmp/skyrift-bench-XXXXXX)
pids=()
as_user=()
made_user=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
  if ((made_user)); then remove_test_user skyrift-wayland || true; fi
}
trap cleanup EXIT

# sway refuses root: as root it runs as the tests' unprivileged user.
if [[ $(id -u) -eq 0 ]]; then
  create_test_user skyrift-wayland && made_user=1
  chown skyrift-wayland "$runtime"
  # setpriv, not runuser: the compositor is then our own child, stopped and waited for.
  as_user=(setpriv --reuid="$(id -u skyrift-wayland)" --regid="$(id -g skyrift-wayland)" --clear-groups --)
fi
chmod 700 "$runtime"
cat >"$runtime/config" <<'CONFIG'
xwayland disable
default_border none
default_floating_border none
for_window [title="^Velmar Skyrift"] floating enable
output HEADLESS-1 mode 1920x1080 pos 0 0 bg #404040 solid_color
CONFIG
chmod 644 "$runtime/config"
setsid "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$runtime/config" \
  >"$runtime/log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do [[ -S $runtime/wayland-1 ]] && compgen -G "$runtime/sway-ipc.*" >/dev/null && break; sleep 0.05; done
export XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$runtime/wayland-1
SWAYSOCK=$(compgen -G "$runtime/sway-ipc.*")
export SWAYSOCK
unset DISPLAY SKYRIFT_HOST
# The socket is sway-ipc.<uid>.<pid>.sock.
IFS=. read -r _ _ sway_pid _ <<<"${SWAYSOCK##*/}"
tick=$(getconf CLK_TCK)

"$viewer" >/dev/null 2>&1 &
viewer_pid=$!
pids+=("$viewer_pid")
for _ in $(seq 100); do
  swaymsg '[title="^Velmar Skyrift"] resize set 960 540, move absolute position 960 540' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2

printf '%-12s %-6s %12s %12s %8s %8s %14s %12s\n' who case "client cpu" "sway cpu" changes/s fps "latency med" "latency p95"
for case in idle area full; do
  v0=$(cpu_ticks "$viewer_pid"); s0=$(cpu_ticks "$sway_pid")
  result=$("$load" --socket "$WAYLAND_DISPLAY" --mode "$case" --seconds "$seconds" --viewer 960,540,960x540)
  v1=$(cpu_ticks "$viewer_pid"); s1=$(cpu_ticks "$sway_pid")
  read -r _ changes _ _ _ fps _ median _ p95 <<<"$result"
  awk -v c="$case" -v v=$((v1 - v0)) -v s=$((s1 - s0)) -v t="$tick" -v d="$seconds" -v n="$changes" \
      -v fps="$fps" -v med="$median" -v p95="$p95" \
      'BEGIN { rate = sprintf("%.1f", n / d)
               if (c == "idle") { rate = "-"; fps = "-"; med = "-"; p95 = "-" } else { med = med " ms"; p95 = p95 " ms" }
               printf "%-12s %-6s %12.3f %12.3f %8s %8s %14s %12s\n", "ours", c, v / t / d, s / t / d, rate, fps, med, p95 }'
done
kill "$viewer_pid" 2>/dev/null || true
wait "$viewer_pid" 2>/dev/null || true

# Under the full load: grim capturing the whole output as often as it can
# (at most once per frame), then wf-recorder.
"$load" --socket "$WAYLAND_DISPLAY" --mode full --seconds $((2 * seconds + 4)) >/dev/null &
load_pid=$!
pids+=("$load_pid")
sleep 1
s0=$(cpu_ticks "$sway_pid")
start=$(date +%s.%N)
captures=0
read -r _ _ cu0 cs0 _ < <(awk '{print $1, $2, $16, $17}' /proc/$$/stat)
deadline=$(awk -v s="$start" -v d="$seconds" 'BEGIN { printf "%.3f", s + d }')
while awk -v now="$(date +%s.%N)" -v end="$deadline" 'BEGIN { exit !(now < end) }'; do
  grim -t ppm - >/dev/null
  captures=$((captures + 1))
done
read -r _ _ cu1 cs1 _ < <(awk '{print $1, $2, $16, $17}' /proc/$$/stat)
s1=$(cpu_ticks "$sway_pid")
elapsed=$(awk -v s="$start" 'BEGIN { "date +%s.%N" | getline now; printf "%.3f", now - s }')
awk -v c=$((cu1 + cs1 - cu0 - cs0)) -v s=$((s1 - s0)) -v t="$tick" -v e="$elapsed" -v n="$captures" \
    'BEGIN { printf "%-12s %-6s %12.3f %12.3f %8s %8.1f %14s %12s\n", "grim", "full", c / t / e, s / t / e, "60", n / e, "-", "-" }'

if command -v wf-recorder >/dev/null; then
  s0=$(cpu_ticks "$sway_pid")
  wf-recorder -y -f "$runtime/recording.mkv" >/dev/null 2>&1 &
  recorder=$!
  pids+=("$recorder")
  sleep "$seconds"
  r=$(cpu_ticks "$recorder"); s1=$(cpu_ticks "$sway_pid")
  kill -INT "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  awk -v r="$r" -v s=$((s1 - s0)) -v t="$tick" -v d="$seconds" \
      'BEGIN { printf "%-12s %-6s %12.3f %12.3f %8s %8s %14s %12s\n", "wf-recorder", "full", r / t / d, s / t / d, "60", "-", "-", "-" }'
else
  printf '%-12s (not installed)\n' wf-recorder
fi

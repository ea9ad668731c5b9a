#!/usr/bin/env bash
# The Wayland figures on a private headless sway with one output (SIZE,
# 1920x1080 unless told), each viewer started as a user would start it and
# showing the output in a 960x540 picture at the bottom-right corner: our viewer, and wayvnc
# (`wayvnc -f 60`, as the changes come at 60 Hz) with one client, gvncviewer
# zoomed to a 960-pixel-wide picture (`gvncviewer --zoom=50` at 1080p, 25 at
# 4K; its menu bar above the picture). CPU
# (fraction of one core) of the client (for wayvnc: server and viewer) and of
# the compositor, idle, with a 128x128 area repainted at 30 Hz and with
# full-output changes at 60 Hz. The row "none" is sway with the same load and
# probe and no viewer: the compositor's work for a viewer ("for it") is its
# CPU less that. Then frames shown per second; latency from a change to the
# picture showing it (median, p95), read back through the screen copy; the
# same two for the changed spot on the desktop itself ("sway fps", "sway
# lat"): what the compositor showed, which no viewer can better; the
# ratio of client + compositor to ours, and of client + its compositor
# share. Beside them, under the full load without a probe: grim capturing
# the output as often as it can, and plain `wf-recorder -f FILE` (encoding).
# The peers come from bench/wayland/install-peers.sh. Not part of CI.
# sway's headless output starts its next frame a whole period (in whole
# milliseconds) after it finished drawing the last, so at REFRESH=60 it shows
# fewer than 60 frames a second, the fewer the longer it draws: the "sway
# fps" column says how many. A faster mode (REFRESH=120) lets it show every
# change.
#   BUILD=build/default SECONDS_PER_CASE=10 SIZE=1920x1080 REFRESH=60 VIEWERS="none ours wayvnc" \
#     CASES="idle area full" BESIDE=1 bench/wayland/compare.sh     (BESIDE=0: no grim and wf-recorder)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
source scripts/lib.sh

build=${BUILD:-build/default}
[[ $build == /* ]] || build=$root/$build
seconds=${SECONDS_PER_CASE:-10}
viewers=${VIEWERS:-none ours wayvnc}
size=${SIZE:-1920x1080}
refresh=${REFRESH:-60}
cases=${CASES:-idle area full}
beside=${BESIDE:-1}
[[ $size =~ ^([0-9]+)x([0-9]+)$ ]] && ((BASH_REMATCH[1] >= 960 && BASH_REMATCH[2] >= 540)) ||
  { echo "SIZE is WIDTHxHEIGHT, at least 960x540" >&2; exit 1; }
viewer_x=$((BASH_REMATCH[1] - 960)) viewer_y=$((BASH_REMATCH[2] - 540))
load=$build/bench/wayland/wayland_desktop_load
viewer=$build/windowviewer/WindowViewer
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
cat >"$runtime/config" <<CONFIG
xwayland disable
default_border none
default_floating_border none
for_window [title="^Velmar Skyrift"] floating enable
for_window [app_id="gvncviewer"] floating enable
output HEADLESS-1 mode $size@${refresh}Hz pos 0 0 bg #404040 solid_color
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

# Starts a viewer with its picture at the bottom-right corner, 960x540; sets clients (the
# processes whose CPU counts) and title (how the load finds its window).
start_viewer() {
  clients=() title='^Velmar Skyrift'
  case $1 in
    none) return 0 ;;
    ours)
      "$viewer" >/dev/null 2>&1 &
      clients=($!)
      for _ in $(seq 100); do
        swaymsg "[title=\"^Velmar Skyrift\"] resize set 960 540, move absolute position $viewer_x $viewer_y" >/dev/null 2>&1 && break
        sleep 0.1
      done ;;
    wayvnc)
      wayvnc -f 60 127.0.0.1 5900 >/dev/null 2>&1 &
      clients=($!)
      sleep 1
      GDK_BACKEND=wayland gvncviewer --zoom=$((96000 / (viewer_x + 960))) 127.0.0.1:0 >/dev/null 2>&1 &
      clients+=($!)
      title='GVncViewer$'
      # The window is the picture and a menu bar above it.
      for _ in $(seq 100); do
        height=$(swaymsg -t get_tree | jq -r 'first(.. | objects | select(.app_id? == "gvncviewer") | .rect.height) // empty')
        [[ -n $height ]] && swaymsg "[app_id=\"gvncviewer\"] move absolute position $viewer_x $((viewer_y + 540 - height))" >/dev/null 2>&1 && break
        sleep 0.1
      done ;;
  esac
  pids+=("${clients[@]}")
  sleep 2
}

stop_viewer() {
  ((${#clients[@]})) || return 0
  kill "${clients[@]}" 2>/dev/null || true
  wait "${clients[@]}" 2>/dev/null || true
}

available() {
  case $1 in
    none | ours) return 0 ;;
    wayvnc) command -v wayvnc >/dev/null && command -v gvncviewer >/dev/null && command -v jq >/dev/null ;;
  esac
}

row() { printf '%-12s %-6s %8s %8s %8s %9s %8s %8s %10s %10s %8s %9s %8s %9s\n' "$@"; }
row who case client sway "for it" "c+sway" changes/s fps "lat med" "lat p95" "c+s/ours" "c+for/ours" "sway fps" "sway lat"
declare -A alone=() ours_sum=() ours_share=()
# One line of figures: who case client-ticks sway-ticks seconds [load result].
report() {
  local who=$1 case=$2 client share sum rate fps med p95 r1=- r2=-
  client=$(cores "$3" "$5"); sum=$(cores $(($3 + $4)) "$5")
  local sway_cores; sway_cores=$(cores "$4" "$5")
  share=$(awk -v s="$sway_cores" -v a="${alone[$6]:-}" 'BEGIN { if (a == "") print "-"; else printf "%.3f", s - a }')
  local dfps dmed
  read -r _ changes _ _ _ fps _ med _ p95 _ dfps _ dmed <<<"${7:-- 0 - - - - - - - -}"
  dfps=${dfps:--} dmed=${dmed:--}
  rate=$(awk -v n="$changes" -v d="$5" 'BEGIN { printf "%.1f", n / d }')
  if [[ $case == idle || $who == none ]]; then fps=- med=- p95=-; elif [[ $med != - ]]; then med="$med ms" p95="$p95 ms"; fi
  if [[ $case == idle ]]; then dfps=- dmed=-; elif [[ $dmed != - ]]; then dmed="$dmed ms"; fi
  [[ $case == idle ]] && rate=-
  if [[ $who == ours ]]; then
    ours_sum[$case]=$sum
    [[ $share != - ]] && ours_share[$case]=$(awk -v c="$client" -v s="$share" 'BEGIN { printf "%.3f", c + s }')
  elif [[ $who != none ]]; then
    [[ -n ${ours_sum[$case]:-} ]] && r1=$(awk -v a="$sum" -v b="${ours_sum[$case]}" 'BEGIN { print (b >= 0.005) ? sprintf("%.1f", a / b) : "-" }')
    [[ -n ${ours_share[$case]:-} && $share != - ]] &&
      r2=$(awk -v c="$client" -v s="$share" -v b="${ours_share[$case]}" 'BEGIN { print (b >= 0.005) ? sprintf("%.1f", (c + s) / b) : "-" }')
  fi
  row "$who" "$case" "$client" "$sway_cores" "$share" "$sum" "$rate" "$fps" "$med" "$p95" "$r1" "$r2" "$dfps" "$dmed"
}

for who in $viewers; do
  if ! available "$who"; then
    printf '%-12s (not installed: bench/wayland/install-peers.sh)\n' "$who"
    continue
  fi
  start_viewer "$who"
  for case in $cases; do
    c0=$(cpu_ticks "${clients[@]}"); s0=$(cpu_ticks "$sway_pid")
    # With no viewer the load's raising of its window fails, as it should.
    result=$("$load" --socket "$WAYLAND_DISPLAY" --mode "$case" --seconds "$seconds" --viewer "$viewer_x,$viewer_y,960x540" --output "$size" \
      --title "$title" 2> >([[ $who == none ]] && cat >/dev/null || cat >&2))
    c1=$(cpu_ticks "${clients[@]}"); s1=$(cpu_ticks "$sway_pid")
    [[ $who == none ]] && alone[$case]=$(cores $((s1 - s0)) "$seconds")
    report "$who" "$case" $((c1 - c0)) $((s1 - s0)) "$seconds" "$case" "$result"
  done
  stop_viewer
done

# Under the full load without a probe: sway alone, grim capturing the whole
# output as often as it can (at most once per frame), then wf-recorder.
((beside)) || exit 0
"$load" --socket "$WAYLAND_DISPLAY" --mode full --output "$size" --seconds $((3 * seconds + 6)) >/dev/null &
load_pid=$!
pids+=("$load_pid")
sleep 1
s0=$(cpu_ticks "$sway_pid"); sleep "$seconds"; s1=$(cpu_ticks "$sway_pid")
alone[unprobed]=$(cores $((s1 - s0)) "$seconds")
report none full 0 $((s1 - s0)) "$seconds" unprobed "changes $((60 * seconds)) shown - fps - x - x -"
s0=$(cpu_ticks "$sway_pid")
start=$(date +%s.%N)
captures=0
read -r cu0 cs0 < <(awk '{print $16, $17}' /proc/$$/stat)
deadline=$(awk -v s="$start" -v d="$seconds" 'BEGIN { printf "%.3f", s + d }')
while awk -v now="$(date +%s.%N)" -v end="$deadline" 'BEGIN { exit !(now < end) }'; do
  grim -t ppm - >/dev/null
  captures=$((captures + 1))
done
read -r cu1 cs1 < <(awk '{print $16, $17}' /proc/$$/stat)
s1=$(cpu_ticks "$sway_pid")
elapsed=$(awk -v s="$start" 'BEGIN { "date +%s.%N" | getline now; printf "%.3f", now - s }')
report grim full $((cu1 + cs1 - cu0 - cs0)) $((s1 - s0)) "$elapsed" unprobed \
  "changes $(awk -v e="$elapsed" 'BEGIN { printf "%d", 60 * e }') shown $captures fps $(awk -v n="$captures" -v e="$elapsed" 'BEGIN { printf "%.1f", n / e }') x - x -"

if command -v wf-recorder >/dev/null; then
  s0=$(cpu_ticks "$sway_pid")
  wf-recorder -y -f "$runtime/recording.mkv" >/dev/null 2>&1 &
  recorder=$!
  pids+=("$recorder")
  sleep "$seconds"
  r=$(cpu_ticks "$recorder"); s1=$(cpu_ticks "$sway_pid")
  kill -INT "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  report wf-recorder full "$r" $((s1 - s0)) "$seconds" unprobed "changes $((60 * seconds)) shown - fps - x - x -"
else
  printf '%-12s (not installed: bench/wayland/install-peers.sh)\n' wf-recorder
fi

# The one shell library of the project, sourced by scripts, tests and
# benches alike: private X servers, the unprivileged users that compositors
# run as, and the figures of running processes.

# --- Private X servers -------------------------------------------------------

# start_private_xvfb LOG ARGUMENTS...: starts Xvfb with the arguments on a free
# display number the server picks itself, its output in LOG; waits until it
# serves (up to 30 s: a loaded machine can be slow to bring up GLX), then
# sets DISPLAY and XVFB_PID. Returns 1, with the log on standard error, when
# the server did not start.
start_private_xvfb() {
  local log=$1 fd number=
  shift
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/setup.sh" >&2; return 1; }
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" "$@" -nolisten tcp -noreset >"$log" 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 300); do
    if read -r -t 0.1 -u "$fd" number 2>/dev/null && [[ -n $number ]]; then break; fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
  done
  exec {fd}>&-
  if [[ -z $number ]]; then
    echo "Xvfb did not start:" >&2
    cat "$log" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    return 1
  fi
  export DISPLAY=:$number
}

# --- Unprivileged users ------------------------------------------------------
# Compositors refuse root: as root, tests and benches run them as a system
# user made for them, with no login and no home of its own unless given.

# create_test_user NAME [HOME]: makes the user unless it is there; returns 0
# when this call made it (so the caller removes it), 1 when it was there.
create_test_user() {
  local name=$1 home=${2:-}
  id "$name" >/dev/null 2>&1 && return 1
  if [[ -n $home ]]; then
    useradd --system --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$name"
  else
    useradd --system --no-create-home --shell /usr/sbin/nologin "$name"
  fi
}

# remove_test_user NAME [--force]: removes the user once its processes have
# ended (a compositor may take a moment after its test), waiting up to 5 s.
# A user still in use then stays (another run on the machine may share it),
# unless --force says the caller's own run made it and is over. Says so, and
# returns 1, when the user could not be removed.
remove_test_user() {
  local name=$1 force=${2:-}
  for _ in $(seq 50); do
    id "$name" >/dev/null 2>&1 || return 0
    userdel "$name" 2>/dev/null && return 0
    sleep 0.1
  done
  if [[ $force == --force ]] && userdel --force "$name" 2>/dev/null; then return 0; fi
  echo "the user $name is still in use; left in place" >&2
  return 1
}

# --- Process figures ---------------------------------------------------------

# Processor time the processes named have used so far, in clock ticks (user +
# system, all threads; 0 for one that has gone).
cpu_ticks() {
  local sum=0 pid used
  for pid in "$@"; do
    used=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || used=0
    sum=$((sum + ${used:-0}))
  done
  echo "$sum"
}
# The fraction of one core that TICKS make over SECONDS: cores TICKS SECONDS.
cores() { awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f", t / hz / s }'; }
# Cores a process uses over the next SECONDS: cores_used PID SECONDS.
cores_used() {
  local before after
  before=$(cpu_ticks "$1"); sleep "$2"; after=$(cpu_ticks "$1")
  awk -v a="$before" -v b="$after" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.4f", (b - a) / hz / s}'
}
# Resident memory now and at its peak, in MB.
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
peak_rss_mb() { awk '/^VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
# Open descriptors and threads.
fds() { ls "/proc/$1/fd" | wc -l; }
threads() { awk '/^Threads/ {print $2}' "/proc/$1/status"; }

# Sourced by the bench scripts: what a process has cost so far, read from
# /proc. CPU is counted in clock ticks (user + system, all threads) so that a
# figure is the difference of two readings; `cores` turns a difference into
# a fraction of one core.
tick=$(getconf CLK_TCK)

# Clock ticks used by the processes named so far (0 for one that has gone).
cpu_ticks() {
  local sum=0 pid used
  for pid in "$@"; do
    used=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) || used=0
    sum=$((sum + ${used:-0}))
  done
  echo "$sum"
}

# cores TICKS SECONDS: the fraction of one core TICKS make over SECONDS.
cores() { awk -v t="$1" -v s="$2" -v hz="$tick" 'BEGIN { printf "%.3f", t / hz / s }'; }

# Fraction of one core a process uses over the next SECONDS.
cores_over() {
  local before after
  before=$(cpu_ticks "$1"); sleep "$2"; after=$(cpu_ticks "$1")
  cores $((after - before)) "$2"
}

peak_rss_mb() { awk '/^VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
threads() { awk '/^Threads/ {print $2}' "/proc/$1/status"; }

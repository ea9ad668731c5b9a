# Sourced by the scripts that need an X desktop of their own.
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

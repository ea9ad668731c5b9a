#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer + ASan + UBSan) and runs each for a
# while over its corpus: the shader container loader (fuzz/corpora/container, which the
# normal tests also replay), the X11 connection set-up, the X11 replies and
# events we read, the PipeWire buffer description with its metadata, and the
# portal's response dictionaries (fuzz/corpora/<name>).
#   fuzz/run.sh [seconds] [name...]          default 60 s each, every fuzzer
#   fuzz/run.sh --check [seconds] [name...]  CI: run, keep nothing, fail on a finding
# New interesting inputs are merged into the kept corpus (without --check);
# keep the ones that found faults (and the fixes) in the same commit. Each run
# ends with a line "<name>: <runs> inputs in <s> s".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="$root/build/fuzz"
check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
seconds="${1:-60}"
shift || true
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$root/platform" -I"$root/platform/include" -I"$root/platform/hosts")
pipewire=($(pkg-config --cflags libpipewire-0.3))

build() {
  local name="$1"
  shift
  clang++ "${flags[@]}" "$@" -o "$out/$name"
}

# name, corpus, longest input, then how to build it.
declare -A corpus=(
  [container]="$here/corpora/container"
  [x11_setup]="$here/corpora/x11_setup"
  [x11_reply]="$here/corpora/x11_reply"
  [pipewire_buffer]="$here/corpora/pipewire_buffer"
  [portal_results]="$here/corpora/portal_results"
)
declare -A longest=([container]=4096 [x11_setup]=16384 [x11_reply]=4096 [pipewire_buffer]=8192 [portal_results]=1024)
all=(container x11_setup x11_reply pipewire_buffer portal_results)
names=("${@:-${all[@]}}")

for name in "${names[@]}"; do
  case "$name" in
    container)
      build container "$here/ContainerFuzzer.cpp" "$root"/platform/shader/*.cpp ;;
    x11_setup)
      build x11_setup "$here/X11SetupFuzzer.cpp" "$root/platform/hosts/x11/X11SetupCheck.cpp" \
        "$root/platform/hosts/x11/X11PixelFormat.cpp" "$root/platform/hosts/x11/X11Reply.cpp" \
        "$root/platform/hosts/x11/X11ReplyChecks.cpp" "$root/platform/hosts/toolkit/PeerDeadline.cpp" \
        $(pkg-config --libs xcb xcb-randr xcb-xfixes) ;;
    x11_reply)
      build x11_reply "$here/X11ReplyFuzzer.cpp" "$root/platform/hosts/x11/X11ReplyChecks.cpp" \
        $(pkg-config --libs xcb xcb-randr xcb-xfixes xcb-present) ;;
    pipewire_buffer)
      build pipewire_buffer "${pipewire[@]}" "$here/PipeWireBufferFuzzer.cpp" \
        "$root/platform/hosts/portal/BufferContents.cpp" "$root/platform/hosts/portal/CursorMetadata.cpp" \
        "$root/platform/hosts/portal/StreamFormat.cpp" "$root/platform/hosts/toolkit/OpaqueBgra.cpp" ;;
    portal_results)
      build portal_results "$here/PortalResultsFuzzer.cpp" "$root/platform/hosts/portal/PortalResults.cpp" \
        "$root/platform/hosts/portal/RestoreTokenStore.cpp" $(pkg-config --cflags --libs libsystemd) ;;
    *)
      echo "no fuzzer is called $name (${all[*]})" >&2
      exit 2 ;;
  esac
done

for name in "${names[@]}"; do
  kept="${corpus[$name]}"
  # Found inputs go to a scratch folder first so the kept corpus stays small:
  # only inputs that add coverage are merged back.
  scratch="$out/$name-found"
  rm -rf "$scratch"
  mkdir -p "$scratch" "$kept"
  log="$out/$name.log"
  if ! "$out/$name" -max_total_time="$seconds" -max_len="${longest[$name]}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$out/$name-" -print_final_stats=1 "$scratch" "$kept" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$name: a finding, see $out/$name-*" >&2
    exit 1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  echo "$name: ${runs:-?} inputs in $seconds s"
  if (( ! check )); then
    "$out/$name" -merge=1 "$kept" "$scratch" >>"$log" 2>&1
  fi
done

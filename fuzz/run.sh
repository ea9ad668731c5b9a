#!/usr/bin/env bash
# Builds the container fuzzer with clang (libFuzzer + ASan + UBSan) and runs
# it for a while over fuzz/corpus, which doubles as the regression corpus the
# normal tests load. New interesting inputs land in the corpus; keep the ones
# that found faults (and the fixes) in the same commit.
#   fuzz/run.sh [seconds]        default 60
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
out="$root/build/fuzz"
seconds="${1:-60}"
mkdir -p "$out" "$here/corpus"

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/platform" -I"$root/platform/include" \
  "$here/ContainerFuzzer.cpp" "$root"/platform/shader/*.cpp -o "$out/container_fuzzer"

# Found inputs go to a scratch folder first so the kept corpus stays small:
# only inputs that add coverage are merged back.
scratch="$out/corpus"
mkdir -p "$scratch"
"$out/container_fuzzer" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/" \
  "$scratch" "$here/corpus"
"$out/container_fuzzer" -merge=1 "$here/corpus" "$scratch"

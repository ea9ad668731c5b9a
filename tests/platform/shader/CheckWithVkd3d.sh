#!/usr/bin/env bash
# Hands every shader container our compiler writes to a second, independent
# consumer: vkd3d-shader translates each to SPIR-V (it checks the container's
# checksum and decodes every token), spirv-val validates the result, and its
# entry point must be of the container's stage. A container with a damaged
# checksum, and one with a damaged body, must be refused, which proves that
# vkd3d's check is live.
#
#   CheckWithVkd3d.sh <skyrift_shaderc> <work dir> <generated header>... -- <name.profile.hlsl>...
#
# Generated headers are the build's own embedded programs; the .hlsl files are
# compiled here first (entry point Main, the profile taken from the name).
set -euo pipefail

shaderc=$1
work=$2
shift 2
headers=()
while (($#)) && [[ $1 != -- ]]; do headers+=("$1"); shift; done
[[ ${1:-} == -- ]] && shift
sources=("$@")

for tool in vkd3d-compiler spirv-val spirv-dis; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"

# The array in a generated header, as the bytes it embeds.
container_of() {
  local bytes
  bytes=$(sed -n '/{/,/}/p' "$1" | grep -o '0x[0-9a-f][0-9a-f]' | sed 's/^0x/\\x/' | tr -d '\n')
  [[ -n $bytes ]] || { echo "$1: no byte array" >&2; return 1; }
  printf '%b' "$bytes" >"$2"
}

# The stage a header or source is for, from its profile.
stage_of_profile() {
  case $1 in
    vs_*) echo Vertex ;;
    ps_*) echo Fragment ;;
    *) echo "unknown profile $1" >&2; return 1 ;;
  esac
}

checked=()
for header in "${headers[@]}"; do
  name=$(basename "$header" .h)
  profile=$(sed -n '1s/.*(profile \([a-z0-9_]*\),.*/\1/p' "$header")
  container_of "$header" "$work/$name.dxbc"
  checked+=("$work/$name.dxbc:$(stage_of_profile "$profile")")
done
for source in "${sources[@]}"; do
  file=$(basename "$source" .hlsl)
  name=${file%%.*}
  profile=${file#*.}
  "$shaderc" --profile "$profile" --entry Main --name Variation --out "$work/$name.h" "$source"
  container_of "$work/$name.h" "$work/$name.dxbc"
  checked+=("$work/$name.dxbc:$(stage_of_profile "$profile")")
done
((${#checked[@]})) || { echo "nothing to check" >&2; exit 1; }

failures=0
for entry in "${checked[@]}"; do
  container=${entry%:*}
  stage=${entry##*:}
  spirv=${container%.dxbc}.spv
  if ! vkd3d-compiler -x dxbc-tpf -b spirv-binary -o "$spirv" "$container"; then
    echo "FAIL: vkd3d-compiler refused $container" >&2
    failures=$((failures + 1))
    continue
  fi
  if ! spirv-val "$spirv"; then
    echo "FAIL: spirv-val refused the translation of $container" >&2
    failures=$((failures + 1))
    continue
  fi
  # Whole, not piped into grep -q: under pipefail an early match would make
  # spirv-dis die of SIGPIPE and fail the check.
  disassembly=$(spirv-dis "$spirv")
  if ! grep -q "OpEntryPoint $stage " <<<"$disassembly"; then
    echo "FAIL: the translation of $container has no $stage entry point" >&2
    failures=$((failures + 1))
    continue
  fi
  echo "ok: $(basename "$container") ($stage)"
done

# Damage one byte of the first container, in the checksum and in the body.
first=${checked[0]%:*}
size=$(stat -c %s "$first")
for at in 4 $((size - 1)); do
  damaged="$work/damaged-at-$at.dxbc"
  cp "$first" "$damaged"
  original=$(od -An -tu1 -j "$at" -N1 "$first" | tr -d ' ')
  printf "\\x$(printf %02x $((original ^ 1)))" | dd of="$damaged" bs=1 seek="$at" conv=notrunc status=none
  if output=$(vkd3d-compiler -x dxbc-tpf -b spirv-binary -o "$work/damaged.spv" "$damaged" 2>&1); then
    echo "FAIL: vkd3d-compiler accepted $(basename "$first") with byte $at changed" >&2
    failures=$((failures + 1))
  elif ! grep -qi checksum <<<"$output"; then
    echo "FAIL: vkd3d-compiler refused byte $at changed, but not for its checksum: $output" >&2
    failures=$((failures + 1))
  else
    echo "ok: byte $at changed is refused: $output"
  fi
done

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all ${#checked[@]} containers pass vkd3d-shader and spirv-val"

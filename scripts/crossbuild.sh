#!/usr/bin/env bash
# Builds the engine and WindowViewer for 64-bit Windows with the MinGW-w64
# toolchain, against the toolchain's own Windows headers and libraries, and
# checks what the program imports. First the shader compiler is built for this
# machine, since the Windows build compiles its shaders with it.
# Result: build/crossbuild/windows/WindowViewer.exe
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

tools="$root/build/crossbuild/tools"
windows="$root/build/crossbuild/windows"

echo "=== crossbuild: shader compiler for this machine"
cmake -S cross/shaderc -B "$tools" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$tools" --target skyrift_shaderc

echo "=== crossbuild: engine and WindowViewer for Windows"
cmake -S cross -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DSKYRIFT_SHADERC="$tools/tools/skyrift_shaderc" >/dev/null
cmake --build "$windows"

# The program may depend on the graphics and window system and the C runtime
# only; everything else is linked in.
exe="$windows/WindowViewer.exe"
allowed='^(d3d11|dxgi|user32|kernel32|msvcrt)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
unexpected=$(grep -Ev "$allowed" <<<"$imports" || true)
if [[ -n "$unexpected" ]]; then
  echo "crossbuild: WindowViewer.exe imports unexpected libraries:" $unexpected >&2
  exit 1
fi
echo "crossbuild: $exe imports" $imports

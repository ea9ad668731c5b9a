#!/usr/bin/env bash
# Builds the engine and WindowViewer for 64-bit Windows with the MinGW-w64
# toolchain, against the toolchain's own Windows headers and libraries, checks
# our API headers' values and layouts against those headers, and checks what
# the program imports. First the build-machine tools are built: the shader
# compiler, and the writer of what our API headers declare.
# Result: build/crossbuild/windows/WindowViewer.exe
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

native="$root/build/crossbuild/native"
windows="$root/build/crossbuild/windows"

echo "=== crossbuild: build-machine tools"
# Warnings are errors when the caller asks (scripts/test.sh, and so CI, does).
werror="-DSKYRIFT_WERROR=${SKYRIFT_WERROR:-OFF}"
cmake -S cross/native -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
cmake --build "$native"
ctest --test-dir "$native" --output-on-failure

echo "=== crossbuild: engine and WindowViewer for Windows"
cmake -S cross -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DSKYRIFT_SHADERC="$native/tools/skyrift_shaderc" \
  -DSKYRIFT_API_FACTS="$native/generated/ApiFacts.h" >/dev/null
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

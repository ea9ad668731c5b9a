#!/usr/bin/env bash
# Builds the engine, WindowViewer and FormViewer for 64-bit Windows with the MinGW-w64
# toolchain, against the toolchain's own Windows headers and libraries, checks
# our API headers' values and layouts against those headers, and checks what
# the program imports. First the build-machine tools are built: the shader
# compiler, and the writer of what our API headers declare.
# Result: build/crossbuild/windows/WindowViewer.exe and FormViewer.exe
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

echo "=== crossbuild: engine, WindowViewer and FormViewer for Windows"
cmake -S cross -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DSKYRIFT_SHADERC="$native/tools/skyrift_shaderc" \
  -DSKYRIFT_API_FACTS="$native/generated/ApiFacts.h" >/dev/null
cmake --build "$windows"

# The programs may depend on the graphics and window system (the form also on
# its fonts and common controls) and the C runtime only; everything else is
# linked in.
check_imports() {
  local exe=$1 allowed=$2 imports unexpected
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  unexpected=$(grep -Ev "$allowed" <<<"$imports" || true)
  if [[ -n "$unexpected" ]]; then
    echo "crossbuild: $(basename "$exe") imports unexpected libraries:" $unexpected >&2
    exit 1
  fi
  echo "crossbuild: $exe imports" $imports
}
check_imports "$windows/WindowViewer.exe" '^(d3d11|dxgi|user32|kernel32|msvcrt)\.dll$'
check_imports "$windows/FormViewer.exe" '^(d3d11|dxgi|user32|kernel32|gdi32|comctl32|msvcrt)\.dll$'

#!/usr/bin/env bash
# FormViewer.exe on Wine, driven by FormProbe.exe. Runs inside a Wine session
# with a display (WINEPREFIX and DISPLAY set):
# * the prefix reporting Windows 7: the box "Required Windows 8 or higher",
#   then exit code 0;
# * reporting Windows 10: the form, its controls and colours, a resize, Start
#   until the runtime's refusal box, the progress list, Stop, and exit code 0
#   after the form is closed. A screenshot of the form is kept when a path is
#   given.
#
#   FormViewerUnderWine.sh <Windows build directory> [screenshot.png]
set -euo pipefail

windows=$1
screenshot=${2:-}
probe="$windows/tests/FormProbe.exe"
program=$(winepath -w "$windows/FormViewer.exe")

# The form's font; Wine ships it, but a new prefix does not see it.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
cp /usr/share/wine/fonts/tahoma*.ttf "$fonts/"

set_windows_version() {
  wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f >/dev/null 2>&1
}

status=0
echo "=== wine: FormViewer.exe on Windows 7"
set_windows_version win7
wine "$probe" refused "$program" || status=1

echo "=== wine: FormViewer.exe on Windows 10"
set_windows_version win10
bitmap=
if [[ -n $screenshot ]]; then bitmap="$WINEPREFIX/drive_c/form.bmp"; fi
wine "$probe" run "$program" ${bitmap:+"$(winepath -w "$bitmap")"} || status=1
if [[ -n $screenshot && -f $bitmap ]]; then convert "$bitmap" "$screenshot"; fi
exit "$status"

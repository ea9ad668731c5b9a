#!/usr/bin/env bash
# The Release build and its Debian package: builds with the release preset,
# packs with CPack, checks the package's contents, runs lintian on it (no
# errors allowed) and validates the desktop entries and AppStream listings,
# then installs it and starts both programs from the PATH on a private X
# server. The install is a real one (apt-get, which also brings the
# dependencies) when SKYRIFT_PACKAGE_INSTALL=1, as CI sets it; otherwise the
# package is unpacked into a scratch root instead.
# Result: build/release/velmar-skyrift_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

bash scripts/setup.sh

echo "=== release build and package"
cmake --preset release >/dev/null
cmake --build --preset release
rm -f build/release/velmar-skyrift_*.deb
(cd build/release && cpack -G DEB)
package=$(ls build/release/velmar-skyrift_*.deb)

work=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

contents=$(dpkg-deb -c "$package" | awk '{print $NF}')
for expected in ./usr/bin/WindowViewer ./usr/bin/FormViewer \
    ./usr/share/applications/org.example.VelmarSkyrift.WindowViewer.desktop \
    ./usr/share/applications/org.example.VelmarSkyrift.FormViewer.desktop \
    ./usr/share/metainfo/org.example.VelmarSkyrift.WindowViewer.metainfo.xml \
    ./usr/share/metainfo/org.example.VelmarSkyrift.FormViewer.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/velmar-skyrift.svg \
    ./usr/share/icons/hicolor/48x48/apps/velmar-skyrift.png \
    ./usr/share/man/man1/WindowViewer.1.gz ./usr/share/doc/velmar-skyrift/copyright; do
  grep -qxF "$expected" <<<"$contents" || { echo "package: $expected is missing from $package" >&2; exit 1; }
done
# The dependencies come from the libraries the programs link.
dpkg-deb -f "$package" Depends | grep -q 'libqt6widgets6' || { echo "package: no library dependencies" >&2; exit 1; }

lintian --fail-on error --tag-display-limit 0 "$package"
desktop-file-validate packaging/*.desktop
# What software centres read: each listing on its own, then the package's
# tree as a whole (listings, their desktop entries and icons together).
# Warnings fail as errors do; nothing is fetched from the network.
dpkg-deb -x "$package" "$work/tree"
appstreamcli validate --no-net --explain build/release/packaging/*.metainfo.xml
appstreamcli validate-tree --no-net --explain "$work/tree"

if [[ ${SKYRIFT_PACKAGE_INSTALL:-0} == 1 ]]; then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "./$package"
  bin=
else
  dpkg-deb -x "$package" "$work/root"
  bin="$work/root/usr/bin:"
fi

start_private_xvfb "$work/xvfb.log" -screen 0 1280x800x24 || exit 1
xvfb=$XVFB_PID
# Each program must be found on the PATH and still be running after a while.
for program in WindowViewer FormViewer; do
  path=$(PATH="$bin$PATH" command -v "$program") || { echo "package: $program is not on the PATH" >&2; exit 1; }
  status=0
  QT_QPA_PLATFORM=xcb timeout 3 "$path" >"$work/$program.log" 2>&1 || status=$?
  if [[ $status -ne 124 ]]; then
    echo "package: $path ended with status $status instead of running:" >&2
    cat "$work/$program.log" >&2
    exit 1
  fi
  echo "package: $path starts"
done
echo "package: $package"

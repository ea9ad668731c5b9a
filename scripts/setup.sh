#!/usr/bin/env bash
# Installs, idempotently, every Debian package that building, testing and
# running the system needs, and any further packages named as arguments (the
# benchmarks' peers). Runs apt-get update first when something is missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libpixman-1-dev
  libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-randr0-dev
  libxcb-xinput-dev libxcb-present-dev libxau-dev
  xvfb x11-utils x11-xserver-utils x11-apps xdotool imagemagick zenity
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64
  vkd3d-compiler spirv-tools
  wine wine64 libgl1 libgl1-mesa-dri libxrandr2 libxrender1 libxcursor1 libxi6 libxinerama1 libxcomposite1
  libxfixes3 libxxf86vm1 fonts-wine
  libwayland-dev libwayland-bin wayland-protocols sway grim xwayland weston
  dpkg-dev lintian file desktop-file-utils appstream
  libpipewire-0.3-dev libsystemd-dev
  pipewire wireplumber xdg-desktop-portal xdg-desktop-portal-wlr dbus dbus-user-session
  mutter xdg-desktop-portal-gnome
  gstreamer1.0-pipewire gstreamer1.0-tools
  "$@"
)

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  # Another install may hold the package lock for a while; wait for it.
  lock=(-o DPkg::Lock::Timeout=900)
  "${sudo_cmd[@]}" apt-get "${lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

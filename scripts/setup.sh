#!/usr/bin/env bash
# Shared set-up of the two README commands: installs the Debian packages that are missing and
# builds. Sourced by run.sh and test.sh; BUILD_DIR and BUILD_TYPE may be set by the caller.
set -euo pipefail

TAVIMO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Build and runtime needs, test-only needs (fixtures, sound checks, virtual display, fuzzing).
TAVIMO_PACKAGES=(
  build-essential cmake pkg-config qt6-base-dev libgl-dev libxcb1-dev qt6-translations-l10n
  libmpg123-dev libpng-dev libtag1-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev libsdl2-dev
  fonts-arphic-uming xvfb xauth x11-utils
)
TAVIMO_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  ffmpeg lame sox pulseaudio pulseaudio-utils desktop-file-utils xdotool libxtst-dev x11-apps x11-xserver-utils openbox
  dbus-daemon dbus-bin playerctl libxdamage-dev
)

tavimo_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# tavimo_build DIR TYPE [cmake options...]
tavimo_build() {
  local dir=$1 type=$2
  shift 2
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$TAVIMO_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  fi
  cmake --build "$dir" -j"$(nproc)"
}

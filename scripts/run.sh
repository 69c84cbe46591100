#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the player; arguments are song files.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

tavimo_install_packages "${TAVIMO_PACKAGES[@]}"
tavimo_build "$TAVIMO_ROOT/build/release" Release -DTAVIMO_TESTS=OFF -DTAVIMO_BENCHMARKS=OFF

player=("$TAVIMO_ROOT/build/release/app/tavimo" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the player on a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "${player[@]}"
fi
exec "${player[@]}"

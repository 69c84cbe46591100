#!/usr/bin/env bash
# The render tool writes the main window, 297 x 391, on a fresh program directory.
set -euo pipefail
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TAVIMO_HOME="$work/home" QT_QPA_PLATFORM=offscreen "$render" "$work/out" --after 50 >/dev/null
png="$work/out/MainWindow.png"
[ -f "$png" ] || { echo "no $png"; exit 1; }
size=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$png")
[ "$size" = "297 391" ] || { echo "main window rendered as $size"; exit 1; }

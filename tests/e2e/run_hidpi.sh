#!/usr/bin/env bash
# The real player on a 1280 x 800 virtual X display at the desktop's scale: twice and one and a
# half times through QT_SCALE_FACTOR, twice through the X resource Xft.dpi (192) that HiDPI
# desktops set, and at 96 dpi. Both windows open whole on the screen, at the scaled size, the
# lyrics window docked beside the main window; at 96 dpi the main window is centred as always.
#   run_hidpi.sh PATH/TO/tavimo
set -uo pipefail
player=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
need_tools Xvfb xwininfo xprop xdotool xrdb

# -noreset: the resources set with xrdb stay when xrdb, the display's only client, leaves.
start_display -noreset

# scaled NAME FACTOR MAIN_X_OR_EMPTY: the windows of the player just started, at FACTOR.
scaled() {
  local name=$1 factor=$2 centred_x=$3 w h gap
  w=$(awk -v f="$factor" 'BEGIN {printf "%d", 297 * f + 0.5}')
  h=$(awk -v f="$factor" 'BEGIN {printf "%d", 391 * f + 0.5}')
  gap=$(awk -v f="$factor" 'BEGIN {printf "%d", 302 * f + 0.5}')
  wait_for_windows
  read -r mx my mw mh <<<"$(geometry "$main_win")"
  read -r lx ly lw lh <<<"$(geometry "$lyrics_win")"
  echo "$name: main ${mw}x$mh at $mx,$my; lyrics ${lw}x$lh at $lx,$ly"
  check "$name: both windows are ${w}x$h" \
    test "$mw x $mh x $lw x $lh" = "$w x $h x $w x $h"
  check "$name: the lyrics window is docked beside the main window" \
    test "$((lx - mx)) $((ly - my))" = "$gap 0"
  check "$name: both windows are whole on the 1280 x 800 screen" \
    test "$mx" -ge 0 -a "$my" -ge 0 -a $((lx + lw)) -le 1280 -a $((my + mh)) -le 800
  if [ -n "$centred_x" ]; then
    check "$name: the main window is centred" test "$mx $my" = "$centred_x $(((800 - mh) / 2))"
  else
    # Within rounding to whole pixels at the scale.
    local off=$((mx - (1280 - (lx + lw - mx)) / 2))
    check "$name: the two windows are centred together" test "${off#-}" -le 2
  fi
  kill "$player_pid"
  wait "$player_pid" 2>/dev/null
}

SDL_AUDIODRIVER=dummy start_player
scaled "96 dpi" 1 491
SDL_AUDIODRIVER=dummy QT_SCALE_FACTOR=2 start_player
scaled "QT_SCALE_FACTOR=2" 2 ""
SDL_AUDIODRIVER=dummy QT_SCALE_FACTOR=1.5 start_player
scaled "QT_SCALE_FACTOR=1.5" 1.5 ""
echo "Xft.dpi: 192" | xrdb -nocpp -merge
SDL_AUDIODRIVER=dummy start_player
scaled "Xft.dpi 192" 2 ""
# The same under a window manager.
start_openbox
SDL_AUDIODRIVER=dummy start_player
scaled "Xft.dpi 192 under openbox" 2 ""
finish

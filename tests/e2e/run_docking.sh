#!/usr/bin/env bash
# Drags the real player's lyrics window by its title label to each docking place and beyond, on
# a bare virtual X display and under a window manager (Debian's openbox), several times each:
# where it settles, and whether it then follows the main window.
#   run_docking.sh PATH/TO/tavimo PATH/TO/tavimo-dockdrag [ROUNDS]
# Odd rounds drag carefully (waiting for the window at each step), even ones let go at once.
set -uo pipefail
player=$(realpath "$1")
drag=$(realpath "$2")
rounds=${3:-4}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
need_tools Xvfb openbox xwininfo xprop xdotool

# Room for every docking place around the main window.
# -noreset: the display stays up between the two players, with no client left for a moment.
SCREEN=1600x1200x24 start_display -noreset

drags() {  # drags NAME: the drag cases against the running player, which is then ended
  SDL_AUDIODRIVER=dummy start_player
  wait_for_windows
  check "$1: lyrics window docked at start" poll 10 eval '[ "$(offset)" = "302 0" ]'
  check "$1: drags by the title label settle by the docking rule" \
    "$drag" "$main_win" "$lyrics_win" "$rounds"
  kill "$player_pid"
  wait "$player_pid" 2>/dev/null
}

drags "bare display"
start_openbox
drags "openbox"
finish

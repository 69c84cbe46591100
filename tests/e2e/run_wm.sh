#!/usr/bin/env bash
# The real player under a window manager (Debian's openbox on a virtual X display): the lyrics
# window is owned by the main window, and the settings window's frame has the layout's size.
#   run_wm.sh PATH/TO/tavimo
# Every wait polls against a deadline, so a slow machine costs time, not a failure.
set -uo pipefail
player=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
need_tools Xvfb openbox xwininfo xprop xdotool

start_display
start_openbox
SDL_AUDIODRIVER=dummy start_player
wait_for_windows
check "lyrics window docked beside the main window" poll 10 eval '[ "$(offset)" = "302 0" ]'

# Owned: a transient of the main window, with an empty caption and no taskbar entry of its own.
check "lyrics window is a transient of the main window" \
  eval 'xprop -id "$lyrics_win" WM_TRANSIENT_FOR | grep -q "# $(printf "0x%x" "$main_win")$"'
check "lyrics window caption is empty" \
  eval '[ "$(xprop -id "$lyrics_win" _NET_WM_NAME)" = "_NET_WM_NAME(UTF8_STRING) = " ]'
skips_taskbar() { xprop -id "$lyrics_win" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
check "lyrics window has no taskbar entry" skips_taskbar
check "main window has a taskbar entry" \
  eval '! xprop -id "$main_win" _NET_WM_STATE | grep -q SKIP_TASKBAR'

# Above the main window, also after a click on the main window raises it.
lyrics_above() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
  order=" $order "
  local main_hex lyrics_hex
  main_hex=$(printf "0x%x" "$main_win")
  lyrics_hex=$(printf "0x%x" "$lyrics_win")
  [[ "$order" == *" $main_hex "*"$lyrics_hex "* ]]
}
read -r mx my mw mh <<<"$(geometry "$main_win")"
xdotool mousemove --sync $((mx + 150)) $((my + 300)) click 1
active_main() { xprop -root _NET_ACTIVE_WINDOW | grep -q "$(printf "0x%x" "$main_win")"; }
poll 5 active_main
check "lyrics window stays above the main window when it is clicked" poll 5 lyrics_above ||
  echo "stacking: $(xprop -root _NET_CLIENT_LIST_STACKING), main $main_win lyrics $lyrics_win"

# Minimised with the main window (its 隐藏按钮, 25 x 18 at (233, 0)), restored with it.
xdotool mousemove --sync $((mx + 245)) $((my + 9)) click 1
hidden() { [ "$(map_state "$main_win")" != IsViewable ] && [ "$(map_state "$lyrics_win")" != IsViewable ]; }
check "both windows are hidden when the main window is minimised" poll 10 hidden
xdotool windowactivate "$main_win" 2>/dev/null
shown() { [ "$(map_state "$main_win")" = IsViewable ] && [ "$(map_state "$lyrics_win")" = IsViewable ]; }
check "both windows come back when the main window is restored" poll 15 shown ||
  echo "main $(map_state "$main_win") $(xprop -id "$main_win" _NET_WM_STATE)," \
    "lyrics $(map_state "$lyrics_win") $(xprop -id "$lyrics_win" _NET_WM_STATE)"
check "restored lyrics window is still docked, owned and off the taskbar" \
  poll 15 eval '[ "$(offset)" = "302 0" ] && skips_taskbar && lyrics_above'

# The settings window (设置按钮, 48 x 24 at (79, 35) of the lyrics window): its frame, title bar
# included, is the layout's 390 x 239.
read -r lx ly lw lh <<<"$(geometry "$lyrics_win")"
xdotool mousemove --sync $((lx + 103)) $((ly + 47)) click 1
settings_win=""
find_settings() {
  settings_win=$(xdotool search --onlyvisible --all --pid "$player_pid" --name '^设置$' 2>/dev/null | head -n 1)
  [ -n "$settings_win" ]
}
frame_size() {  # the window manager's frame: the client window's parent
  local parent
  parent=$(xwininfo -id "$settings_win" -children | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
  geometry "$parent" | awk '{print $3 "x" $4}'
}
if check "settings window opens" poll 10 find_settings; then
  check "settings window's frame is 390 x 239" poll 5 eval '[ "$(frame_size)" = 390x239 ]' ||
    echo "frame is $(frame_size), client $(geometry "$settings_win")"
  xdotool key Escape
  check "settings window closes" poll 5 eval '! find_settings'
fi

# Closed with its close button, 38 x 18 at (260, 0) of the main window.
xdotool mousemove --sync $((mx + 279)) $((my + 9)) click 1
check "the player exits after its close button is clicked" \
  poll 10 eval '! kill -0 "$player_pid" 2>/dev/null'
finish

#!/usr/bin/env bash
# The desktop's media controls (MPRIS2 on the session bus) against the real player: a private
# bus, playerctl and dbus-send drive it and read it back; the window caption shows that the
# player itself followed. Then, without any session bus, the player runs as before, silently.
#   run_mpris.sh PATH/TO/tavimo
set -uo pipefail
player=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
need_tools Xvfb xwininfo xprop xdotool dbus-daemon dbus-send dbus-monitor playerctl ffmpeg
export SDL_AUDIODRIVER=dummy HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"

# -noreset: the display stays up between the two players, with no client left for a moment.
start_display -noreset
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
poll 15 test -s "$work/bus" || abort "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
dbus-monitor "type='signal',member='PropertiesChanged',path='/org/mpris/MediaPlayer2'" \
  >"$work/signals.txt" 2>/dev/null &

# Two songs of 20 s; the first has lyrics beside it. The command line starts the last one.
mkdir "$work/songs"
first="$work/songs/一 first.mp3" second="$work/songs/二.mp3"
for song in "$first" "$second"; do
  ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" \
    -ac 2 -b:a 128k "$song" || abort "ffmpeg could not make a song"
done
printf '[00:00.00]FIRST LINE\r\n[01:00.00]LATER\r\n' >"${first%mp3}lrc"
start_player "$first" "$second"
wait_for_windows

ctl() { playerctl -p tavimo "$@" 2>/dev/null; }
is() {  # is EXPECTED COMMAND...: the command prints exactly EXPECTED
  local want=$1
  shift
  [ "$("$@")" = "$want" ]
}
get() {  # get INTERFACE PROPERTY: the value as dbus-send prints it
  dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.tavimo \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get "string:$1" "string:$2" 2>/dev/null |
    sed 's/^ *variant *//; s/^\(boolean\|string\|double\|int64\) //'
}
caption() { xprop -id "$main_win" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'; }

check "the player is on the bus as org.mpris.MediaPlayer2.tavimo" poll 10 is tavimo playerctl -l
check "identity" is "Tavimo音乐播放器" get org.mpris.MediaPlayer2 Identity
check "desktop entry" is "tavimo" get org.mpris.MediaPlayer2 DesktopEntry
check "playing the last song of the command line" poll 10 is Playing ctl status
check "title is its list row" is "二.mp3" ctl metadata xesam:title
check "url is the song's file" is "file://$(python3 -c 'import sys, urllib.parse
print(urllib.parse.quote(sys.argv[1].encode()))' "$second")" ctl metadata xesam:url
check "length is 20 s" is 20000000 ctl metadata mpris:length
check "can go back, not on" eval 'is true get org.mpris.MediaPlayer2.Player CanGoPrevious &&
  is false get org.mpris.MediaPlayer2.Player CanGoNext'

# Pause and play: the status, a PropertiesChanged signal, and the position standing still.
ctl pause
check "pause pauses" poll 5 is Paused ctl status
check "PropertiesChanged tells of the pause" poll 5 grep -q '"Paused"' "$work/signals.txt"
# The sound already handed to the device still plays out: the position settles, then stays.
stands_still() {
  local before
  before=$(ctl position)
  sleep 0.5
  is "$before" ctl position
}
check "a paused song stands still" poll 5 stands_still
ctl play-pause
check "play-pause plays on" poll 5 is Playing ctl status

# Previous: the first song, in the window's caption too, with its lyric line.
ctl previous
check "previous starts the first song" poll 5 is "一 first.mp3" ctl metadata xesam:title
check "the window shows the first song" poll 5 eval '[[ "$(caption)" == *"一 first.mp3"* ]]'
check "the lyric line being shown" poll 10 is "FIRST LINE" ctl metadata xesam:asText
check "PropertiesChanged tells of the new song" poll 5 grep -q '一 first.mp3' "$work/signals.txt"

# Seeking moves the progress bar: the position and the window's elapsed time follow.
ctl position 12
at_twelve() { local p; p=$(ctl position); [ "${p%%.*}" -ge 12 ] && [ "${p%%.*}" -le 14 ]; }
check "set position goes to 12 s" poll 5 at_twelve
ctl position 5-
at_seven() { local p; p=$(ctl position); [ "${p%%.*}" -ge 7 ] && [ "${p%%.*}" -le 9 ]; }
check "seek back 5 s" poll 5 at_seven

ctl volume 0.55
check "volume is the volume bar" poll 5 is 0.550000 ctl volume
ctl loop Track
check "loop Track is 单曲循环" poll 5 is Track ctl loop
ctl shuffle On
check "shuffle is 随机播放" poll 5 eval 'is On ctl shuffle && is None ctl loop'
ctl stop
check "stop stops" poll 5 is Stopped ctl status
check "the window's caption is the idle one" poll 5 is "Tavimo音乐播放器" caption

dbus-send --session --type=method_call --dest=org.mpris.MediaPlayer2.tavimo \
  /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit
player_gone() { ! kill -0 "$player_pid" 2>/dev/null; }
check "quit ends the player" poll 10 player_gone
if player_gone; then
  wait "$player_pid"
  check "the player exits with status 0" test "$?" -eq 0
fi

# No session bus at all (no address, no bus socket): the player starts and plays as before, says
# nothing about the bus and never has libdbus start one (it would run dbus-launch from PATH).
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\nexit 1\n' "$work/dbus-launch-ran" >"$work/bin/dbus-launch"
chmod +x "$work/bin/dbus-launch"
PATH="$work/bin:$PATH" NO_BUS=1 start_player "$first"
wait_for_windows
check "without a bus the song plays" poll 10 eval '[[ "$(caption)" == *"一 first.mp3"* ]]'
# The accessibility bridge and the media controls look for the bus during the start-up; give a
# launch that would follow it a moment to show.
sleep 1
check "without a bus no bus is launched" test ! -e "$work/dbus-launch-ran"
check "without a bus nothing is said" eval '! grep -i -E "dbus|d-bus" "$work/player.log"'
read -r mx my _ <<<"$(geometry "$main_win")"
xdotool mousemove --sync $((mx + 279)) $((my + 9)) click 1
check "the player exits after its close button is clicked" poll 10 player_gone
finish

#!/usr/bin/env bash
# The real player on a virtual X display with a private sound server: started with a song that has
# a lyric file beside it, on a fresh program directory, then closed with its close button.
#   run_e2e.sh PATH/TO/tavimo
# Every wait polls against a deadline, so a slow machine costs time, not a failure.
set -uo pipefail
player=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

source "$here/lib.sh"
need_tools Xvfb xwininfo xprop xdotool xwd pulseaudio pactl parec ffmpeg python3

start_display

# The sound server, private to this test through its own runtime directory.
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
  -L "module-native-protocol-unix auth-anonymous=1" --log-target=stderr 2>"$work/pulse.log" &
poll 15 pactl info >/dev/null 2>&1 || abort "PulseAudio did not start"
# An idle null sink can hold back the first stream: a recorder attached now keeps it running, and
# what it records shows what the player played.
parec -d nullsink.monitor --latency-msec=50 --rate=44100 --channels=2 --format=s16le \
  >"$work/monitor.raw" 2>"$work/parec.log" &

# The song: 20 s of 440 Hz, its lyrics beside it with lines at 0 s and 1 s. A blank and a Chinese
# name check that the path survives the command line and the playlist file's code page.
song="$work/songs/测试 歌曲.mp3"
mkdir "$work/songs"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" \
  -ac 2 -b:a 128k "$song" || abort "ffmpeg could not make the song"
printf '[ti:e2e]\r\n[00:00.00]FIRST LINE\r\n[00:01.00]SECOND LINE\r\n' >"${song%mp3}lrc"

# The sound goes to this test's server, whatever driver the caller chose.
unset SDL_AUDIODRIVER
start_player "$song"
wait_for_windows

main_size() {
  read -r mx my mw mh <<<"$(geometry "$main_win")"
  [ "$mw x $mh" = "297 x 391" ]
}
docked() {
  read -r mx my mw mh <<<"$(geometry "$main_win")"
  read -r lx ly lw lh <<<"$(geometry "$lyrics_win")"
  [ "$((lx - mx)) $((ly - my))" = "302 0" ]
}
check "main window is 297 x 391" poll 5 main_size
check "lyrics window is 302 px right of the main window, same top" poll 5 docked
echo "main window at $mx,$my ${mw}x$mh; lyrics window at $lx,$ly ${lw}x$lh"

caption() { xprop -id "$main_win" _NET_WM_NAME 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'; }
# Scrolling moves the first character to the end: wait for a change that is such a rotation (the
# first change may be the song's name arriving).
caption_scrolls() {
  local end=$((SECONDS + 5)) before now
  before=$(caption)
  while [ "$SECONDS" -lt "$end" ]; do
    sleep 0.2
    now=$(caption)
    [ "$now" = "$before" ] && continue
    [ "${#now}" -eq "${#before}" ] && [[ "$before$before" == *"$now"* ]] && return 0
    before=$now
  done
  return 1
}
check "main window caption scrolls" caption_scrolls
echo "caption now: $(caption)"

playlist_holds_song() {
  python3 - "$TAVIMO_HOME/Tavimo音乐播放器默认列表.ini" "$song" <<'EOF'
import sys
try:
    text = open(sys.argv[1], "rb").read().decode("gb18030")
except OSError:
    sys.exit(1)
lines = text.split("\r\n")
sys.exit(0 if lines[0] == "Tavimo音乐播放器列表文件" and
         any(line.split("*歌词:")[0] == sys.argv[2] for line in lines[1:]) else 1)
EOF
}
check "playlist file holds the song" poll 10 playlist_holds_song

# The lyric rows: once the position passes 1 s the middle row (y 208) shows the second line in
# the highlight colour (white), the row above it the first line in the lyric colour (black), and
# a row below (y 308) stays empty. Counted in a grab of the lyrics window.
lyric_rows() {
  xwd -silent -id "$lyrics_win" >"$work/lyrics.xwd" 2>/dev/null &&
    python3 "$here/xwd_pixels.py" "$work/lyrics.xwd" \
      white:6,208,280,25 black:6,183,280,25 white:6,308,280,25 black:6,308,280,25
}
current_line_shown() {
  local counts
  counts=$(lyric_rows) || return 1
  read -r mid_white above_black empty_white empty_black <<<"$counts"
  [ "$mid_white" -ge 30 ] && [ "$above_black" -ge 30 ] &&
    [ "$empty_white" -le 3 ] && [ "$empty_black" -le 3 ]
}
if ! check "middle lyric row shows the current line" poll 15 current_line_shown; then
  echo "near-white in the middle row, near-black above it, white and black in an empty row:" \
    "$(lyric_rows)"
fi

sink_inputs() { pactl list short sink-inputs 2>/dev/null | grep -c . ; }
check "a sound stream plays on the sound server" poll 10 eval '[ "$(sink_inputs)" -ge 1 ]'
# A tone of 440 Hz reached the sink: judged by zero crossings of the recording so far.
tone() { python3 "$here/tone.py" "$work/monitor.raw" 440 >"$work/tone.out"; }
check "the sink receives the 440 Hz tone" poll 10 tone || cat "$work/tone.out"

# Close with the close button, 38 x 18 at (260, 0) of the main window.
xdotool mousemove --sync $((mx + 279)) $((my + 9)) click 1
player_gone() { ! kill -0 "$player_pid" 2>/dev/null; }
check "the player exits after its close button is clicked" poll 10 player_gone
if player_gone; then
  wait "$player_pid"
  status=$?
  check "the player exits with status 0" test "$status" -eq 0
fi
check "the sound stream is gone" poll 10 eval '[ "$(sink_inputs)" -eq 0 ]'

finish

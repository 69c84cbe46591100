#!/usr/bin/env bash
# The real player's sound output: without a sound server or a sound card it says so in one line
# and plays on silently in real time; a sound server is preferred to the sound card; the
# SDL_AUDIODRIVER of the environment still decides. ALSA is pointed at a card that does not
# exist, so the outcome does not depend on the machine's hardware.
#   run_sound_output.sh PATH/TO/tavimo
set -uo pipefail
player=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
need_tools Xvfb xwininfo xprop xdotool pulseaudio pactl ffmpeg dbus-daemon dbus-send python3
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$HOME" "$XDG_RUNTIME_DIR"
unset SDL_AUDIODRIVER

# -noreset: the display stays up between the players, with no client left for a moment.
start_display -noreset
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/dbus.log" &
poll 15 test -s "$work/bus" || abort "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
printf 'pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf"
song="$work/song.mp3"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=30" \
  -ac 2 -b:a 128k "$song" || abort "ffmpeg could not make the song"

get() {  # get PROPERTY: a property of the player's MPRIS2 Player interface
  dbus-send --session --print-reply=literal --dest=org.mpris.MediaPlayer2.tavimo \
    /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get \
    string:org.mpris.MediaPlayer2.Player "string:$1" 2>/dev/null |
    sed 's/^ *variant *//; s/^\(string\|int64\) //'
}
playing() { [ "$(get PlaybackStatus)" = Playing ]; }
now_us() { echo $(($(date +%s%N) / 1000)); }
# The position moves on as fast as the clock: over at least 1.5 s, within a tenth. Each reading
# is bracketed by the clock, since a reply can take long on a busy machine: the readings lie
# between the brackets' inner and outer spans apart.
real_time() {
  local t1a t1b p1 t2a t2b p2 inner outer
  t1a=$(now_us) p1=$(get Position) t1b=$(now_us)
  poll 10 eval '[ $(($(now_us) - t1b)) -ge 1500000 ]'
  t2a=$(now_us) p2=$(get Position) t2b=$(now_us)
  inner=$((t2a - t1b)) outer=$((t2b - t1a))
  echo "position moved $(((p2 - p1) / 1000)) ms in $((inner / 1000)) to $((outer / 1000)) ms"
  [ $((10 * (p2 - p1))) -ge $((9 * inner)) ] && [ $((10 * (p2 - p1))) -le $((11 * outer)) ]
}
close_player() {  # with its close button, 38 x 18 at (260, 0) of the main window
  local mx my rest
  read -r mx my rest <<<"$(geometry "$main_win")"
  xdotool mousemove --sync $((mx + 279)) $((my + 9)) click 1
  poll 10 eval '! kill -0 "$player_pid" 2>/dev/null' || abort "the player did not exit"
  wait "$player_pid"
}
said_no_device() { [ "$(cat "$work/player.log")" = "no sound device: playing silently" ]; }

# No sound server (nothing listens where PULSE_SERVER points) and no sound card.
PULSE_SERVER="unix:$work/no-server" start_player "$song"
wait_for_windows
check "without a device: it plays" poll 15 playing
check "without a device: in real time" real_time
close_player
check "without a device: stderr holds one line, and it says so" said_no_device ||
  { echo "stderr:"; cat "$work/player.log"; }

# A sound server: the song plays there, and nothing is said.
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
# A sink that writes what it plays to a pipe, which is recorded: unlike a null sink's monitor it
# never rewinds, so the recording holds every stream from its first frame.
mkfifo "$work/sink.fifo"
cat "$work/sink.fifo" >"$work/sink.raw" &
pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  -L "module-pipe-sink sink_name=pipesink file=$work/sink.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes" \
  -L "module-native-protocol-unix auth-anonymous=1" --log-target=stderr 2>"$work/pulse.log" &
poll 15 pactl info >/dev/null 2>&1 || abort "PulseAudio did not start"
sink_inputs() { pactl list short sink-inputs 2>/dev/null | grep -c .; }
start_player "$song"
wait_for_windows
check "with a sound server: the song plays there" poll 15 eval '[ "$(sink_inputs)" -ge 1 ]'
close_player
check "with a sound server: stderr is empty" test ! -s "$work/player.log" ||
  { echo "stderr:"; cat "$work/player.log"; }

# A song on the command line comes up while the windows are built. Recorded at the sink, it starts
# once, from its first frame, at the volume bar's start level (30: a gain of 0.3^3).
chirp="$work/chirp.mp3"
ffmpeg -nostdin -loglevel error -f lavfi \
  -i "aevalsrc=0.5*sin(2*PI*(300*t+150*t*t))|0.5*sin(2*PI*(300*t+150*t*t)):s=44100:d=5" \
  -b:a 256k "$chirp" || abort "ffmpeg could not make the chirp"
recorded() { echo $(($(stat -c %s "$work/sink.raw") / 4)); }
for round in 1 2 3; do
  from=$(recorded)
  start_player "$chirp"
  wait_for_windows
  # 4 s recorded from the launch on: the song's first 2 s at least.
  poll 20 eval '[ "$(recorded)" -ge $((from + 4 * 44100)) ]'
  close_player
  check "a song on the command line, round $round: heard once from its start, at the bar's level" \
    python3 "$here/chirp.py" "$work/sink.raw" 300 300 0.0135 "$from"
done

# SDL_AUDIODRIVER=alsa from the environment wins over the sound server: the absent card.
SDL_AUDIODRIVER=alsa start_player "$song"
wait_for_windows
check "SDL_AUDIODRIVER=alsa: it plays" poll 15 playing
check "SDL_AUDIODRIVER=alsa: the sound card is used, not the server" \
  eval 'poll 10 said_no_device && [ "$(sink_inputs)" -eq 0 ]'
close_player
finish

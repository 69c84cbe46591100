#!/usr/bin/env bash
# Launch -> first audible sample at the sound server, for the player started with a song and for
# the smallest SDL2 program (minimal_sdl.c, same period), each launch after another program
# (paplay) has opened and closed a stream on the same server. The server is a private PulseAudio
# whose sink writes to a pipe paced by the system clock: unlike a null sink's monitor it does
# not lose the first milliseconds of a stream to a rewind. The figures are in milliseconds from
# the launch to the first sample above -50 dB, measured on the recording (which the sink writes
# in blocks of about 23 ms, the resolution). Goal: the player within 300 ms every time.
# Usage: bench/media/first_sound.sh PATH/TO/tavimo [LAUNCHES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
player=$(realpath "$1")
launches=${2:-20}
work=$(mktemp -d /tmp/tavimo-firstsound.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/minimal_sdl" "$root/bench/media/minimal_sdl.c" -lSDL2 -lm

export XDG_RUNTIME_DIR=$work/run TAVIMO_HOME=$work/home QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$TAVIMO_HOME"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=0.5*sin(2*PI*(300*t+150*t*t))|0.5*sin(2*PI*(300*t+150*t*t)):s=44100:d=3" \
  -c:a pcm_s16le "$work/song.wav"
lame --quiet --cbr -b 256 "$work/song.wav" "$work/song.mp3"
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=stereo -t 0.2 \
  "$work/quiet.wav"

mkfifo "$work/sink.fifo"
cat "$work/sink.fifo" >"$work/sink.raw" &
pids+=($!)
pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  -L "module-pipe-sink sink_name=out file=$work/sink.fifo format=s16le rate=44100 channels=2 use_system_clock_for_timing=yes" \
  -L "module-native-protocol-unix auth-anonymous=1" 2>/dev/null &
pids+=($!)
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
sleep 1

: >"$work/marks"
for i in $(seq "$launches"); do
  for who in tavimo minimal_sdl; do
    paplay "$work/quiet.wav"
    sleep 0.3
    echo "$who $(($(stat -c %s "$work/sink.raw") / 4))" >>"$work/marks"
    if [ "$who" = tavimo ]; then
      timeout -s TERM 1.5 "$player" "$work/song.mp3" >/dev/null 2>&1 || true
    else
      "$work/minimal_sdl" 8192 >/dev/null 2>&1
    fi
    sleep 0.4
  done
done
python3 - "$work/sink.raw" "$work/marks" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
frames = len(raw) // 4
samples = struct.unpack('<%dh' % (2 * frames), raw[:4 * frames])
results = {}
for line in open(sys.argv[2]):
    who, mark = line.split()
    k = int(mark)
    while k < frames and abs(samples[2 * k]) < 104:  # -50 dB
        k += 1
    results.setdefault(who, []).append((k - int(mark)) / 44.1)
for who, values in results.items():
    v = sorted(values)
    print('%-12s median %4.0f  max %4.0f  over %d launches: %s' % (
        who, v[len(v) // 2], v[-1], len(v), ' '.join('%.0f' % x for x in values)))
PY

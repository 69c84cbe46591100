#!/usr/bin/env bash
# Measures the media component through tavimo-probe:
#  1. CPU time of playing 30 s of a 5-minute 128 kbps MP3, against `ffmpeg -f null` decoding the
#     same 30 s in the same run (goal: within 1.5 times of that floor);
#  2. time from open + play(-1) to the first sample handed to the device (goal: under 50 ms),
#     and how long Open holds the calling thread.
# Sound goes to a private PulseAudio null sink when pulseaudio is installed, else to SDL's dummy
# driver. Usage: bench/media/measure.sh PATH/TO/tavimo-probe [RUNS]
set -euo pipefail

probe=$(realpath "$1")
[ -x "$probe" ] || { echo "no tavimo-probe at $1" >&2; exit 2; }
runs=${2:-10}
work=$(mktemp -d)
pulse_pid=
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null
  jobs -p | xargs -r kill 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

song=$work/song.mp3
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(220*t+3*t*t))+0.05*random(0)|0.3*sin(2*PI*(330*t+2*t*t))+0.05*random(1):s=44100:d=300" \
  -c:a pcm_s16le "$work/song.wav"
lame --quiet --cbr -b 128 "$work/song.wav" "$song"
rm "$work/song.wav"

if command -v pulseaudio >/dev/null; then
  export XDG_RUNTIME_DIR=$work/run
  mkdir -p "$XDG_RUNTIME_DIR"
  pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
    -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
    -L "module-native-protocol-unix auth-anonymous=1" --log-target=stderr 2>/dev/null &
  pulse_pid=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
  export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
  # An idle null sink holds back new streams; a recorder attached early keeps it going.
  parec -d nullsink.monitor >/dev/null 2>&1 &
  sleep 1.5
  echo "output: PulseAudio null sink"
else
  export SDL_AUDIODRIVER=dummy
  echo "output: SDL dummy driver"
fi

# cpu_seconds COMMAND...: user + system CPU time of the command.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

play=$(cpu_seconds "$probe" media "$song" --play 30)
floor=$(cpu_seconds ffmpeg -nostdin -hide_banner -t 30 -i "$song" -f null -)
# What starting the probe and opening the song cost without playing (linking, SDL and the sound
# server's client, the full scan of the MP3).
start=$(cpu_seconds "$probe" media "$song")
echo "cpu_play_30s_s=$play"
echo "cpu_start_and_open_only_s=$start"
echo "cpu_ffmpeg_decode_30s_s=$floor"
awk -v p="$play" -v f="$floor" -v s="$start" 'BEGIN {
  printf "ratio=%.2f (goal <= 1.5); playing alone, start-up taken off: %.2f\n", p / f, (p - s) / f }'

for _ in $(seq "$runs"); do
  "$probe" media "$song" --play 0.4 2>&1 >/dev/null | tr '\n' ' '
  echo
done >"$work/starts"
for key in open_ms first_sample_ms; do
  tr ' ' '\n' <"$work/starts" | sed -n "s/^$key=//p" | sort -n |
    awk -v key="$key" '{ v[NR] = $1 } END {
      printf "%s: median %.1f, max %.1f over %d runs\n", key, v[int((NR + 1) / 2)], v[NR], NR }'
done

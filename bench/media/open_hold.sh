#!/usr/bin/env bash
# The longest hold of the user-interface thread by the media component's Open, per kind of song
# (5-minute MP3, first WAV of the session, a later WAV, WMA, a damaged file), over several fresh
# sessions on SDL's dummy driver; goal 10 ms each. See open_hold.cpp.
# Usage: bench/media/open_hold.sh PATH/TO/media_open_hold [RUNS] [--no-prepare]
set -euo pipefail
bin=$1
runs=${2:-7}
shift $(( $# >= 2 ? 2 : 1 ))
work=$(mktemp -d /tmp/tavimo-openhold.XXXXXX)
trap 'rm -rf "$work"' EXIT
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(220*t+3*t*t))|0.3*sin(2*PI*(330*t+2*t*t)):s=44100:d=300" \
  -c:a pcm_s16le "$work/song.wav"
lame --quiet --cbr -b 128 "$work/song.wav" "$work/song.mp3"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$work/song.wav" -c:a wmav2 -b:a 128k "$work/song.wma"
head -c 300000 /dev/urandom > "$work/damaged.mp3"
for _ in $(seq "$runs"); do
  SDL_AUDIODRIVER=dummy "$bin" "$work/song.mp3" "$work/song.wav" "$work/song.wma" \
    "$work/damaged.mp3" "$@" 2>/dev/null
done | sort -k1,1 -k2,2n | awk '
  { v[$1] = v[$1] " " $2; n[$1]++ }
  END {
    for (k in v) {
      c = split(substr(v[k], 2), a, " ")
      printf "%-14s %8.2f %8.2f %5d\n", k, a[int((c + 1) / 2)], a[c], c
    }
  }' | sort | { printf "%-14s %8s %8s %5s\n" "open of" median max runs; cat; }

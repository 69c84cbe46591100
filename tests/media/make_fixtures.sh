#!/usr/bin/env bash
# Generates the audio fixtures of the media tests into the folder given: a sweeping tone in each
# format (no two stretches alike, so a misplaced seek shows) and a steady 1 kHz tone for the
# recording through PulseAudio. Needs ffmpeg and lame.
set -euo pipefail

out=$1
mkdir -p "$out"
cd "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# sweep RATE CHANNELS SECONDS FILE
sweep() {
  local expr="0.3*sin(2*PI*(220*t+40*t*t))"
  [ "$2" = 2 ] && expr="$expr|0.3*sin(2*PI*(530*t+25*t*t))"
  ffmpeg -nostdin -hide_banner -loglevel error -y \
    -f lavfi -i "aevalsrc=$expr:s=$1:d=$3" -c:a pcm_s16le "$4"
}

sweep 44100 2 65.9 "$tmp/cbr65.wav"
lame --quiet --cbr -b 128 "$tmp/cbr65.wav" cbr65.mp3

sweep 48000 2 9.5 "$tmp/vbr.wav"
lame --quiet -V 4 "$tmp/vbr.wav" vbr_xing.mp3
# Free format (bit rate index 0): each frame's length is only told by the next header.
lame --quiet --freeformat -b 256 "$tmp/vbr.wav" free.mp3
# -t leaves out the Xing/Info frame: only a full scan finds the length.
sweep 22050 1 9.5 "$tmp/vbrmono.wav"
lame --quiet -V 4 -t "$tmp/vbrmono.wav" vbr_noxing.mp3

sweep 44100 2 4.2 sweep.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -c:a wmav2 -b:a 128k sweep.wma
# WMA at every version, bit rate, sample rate and channel count that decodes differently near the
# start (the packets of high bit rates hold fewer codec frames).
for kbps in 64 192 256 320; do
  ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -c:a wmav2 -b:a ${kbps}k wmav2_$kbps.wma
done
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -c:a wmav1 -b:a 192k wmav1_192.wma
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -c:a wmav1 -b:a 64k wmav1_64.wma
sweep 48000 2 4.2 "$tmp/sweep48.wav"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$tmp/sweep48.wav" -c:a wmav2 -b:a 256k wmav2_48k.wma
sweep 44100 1 4.2 "$tmp/sweepmono.wav"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$tmp/sweepmono.wav" -c:a wmav2 -b:a 192k wmav2_mono.wma
# A WMA cut off after about 9.2 s of its 30: FFmpeg can only estimate its duration.
sweep 44100 2 30 "$tmp/long.wav"
ffmpeg -nostdin -hide_banner -loglevel error -y -i "$tmp/long.wav" -c:a wmav2 -b:a 128k "$tmp/long.wma"
head -c 160000 "$tmp/long.wma" > truncated.wma
# An RF64 WAV whose header claims 2^62 bytes of data and 2^60 frames; the file holds 4.2 s.
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -rf64 always -c:a pcm_s16le rf64_huge.wav
patch_bytes() {  # FILE OFFSET BYTES (as printf escapes)
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
patch_bytes rf64_huge.wav 20 '\x00\x00\x00\x00\x00\x00\x00\x40'
patch_bytes rf64_huge.wav 28 '\x00\x00\x00\x00\x00\x00\x00\x40'
patch_bytes rf64_huge.wav 36 '\x00\x00\x00\x00\x00\x00\x00\x10'
# WAVs in other sample formats, whose headers alone must tell how to decode them.
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -ar 22050 -ac 1 -c:a pcm_u8 wav_u8_mono.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -ar 48000 -c:a pcm_s24le wav_s24.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -c:a pcm_f32le wav_f32.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -ac 1 -c:a pcm_s32le wav_s32_mono.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -ac 1 -c:a pcm_f64le wav_f64_mono.wav
# Plain float samples with data and file sizes never filled in (all ones), as a recorder that
# stopped without closing the file leaves them: the audio runs to the end of the file.
{
  printf 'RIFF\xff\xff\xff\xffWAVEfmt \x10\x00\x00\x00'
  printf '\x03\x00\x02\x00\x44\xac\x00\x00\x20\x62\x05\x00\x08\x00\x20\x00'
  printf 'data\xff\xff\xff\xff'
  ffmpeg -nostdin -hide_banner -loglevel error -i sweep.wav -f f32le -
} > wav_f32_unsized.wav
# A WAV cut off after 0.57 s of the 4.2 s its header claims.
head -c 100044 sweep.wav > wav_cut.wav
# Six channels, and an AC-3 stream sent as S/PDIF sound data: FFmpeg mixes and decodes these.
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -af "pan=5.1|FL=0.5*c0|FR=0.5*c1|FC=0.5*c0|LFE=0.5*c1|BL=0.5*c0|BR=0.5*c1" -c:a pcm_s16le wav_51.wav
ffmpeg -nostdin -hide_banner -loglevel error -y -i sweep.wav -ar 48000 -c:a ac3 -f spdif "$tmp/ac3.spdif"
ffmpeg -nostdin -hide_banner -loglevel error -y -f s16le -ar 48000 -ac 2 -i "$tmp/ac3.spdif" -c:a pcm_s16le wav_spdif.wav
sweep 44100 2 0.6 "$tmp/short.wav"
lame --quiet --cbr -b 128 "$tmp/short.wav" short.mp3

# Content, not names: an MP3 named .wav and a WAV named .mp3.
cp vbr_xing.mp3 mp3_named.wav
cp sweep.wav wav_named.mp3

# Chirps for listening through the sound server: 0.5 * sin(2 pi (300 t + 150 t^2)), a pitch that
# rises from 300 Hz by 300 Hz a second, so that each stretch of a recording tells where in the
# song it came from; the same on both channels.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "aevalsrc=0.5*sin(2*PI*(300*t+150*t*t))|0.5*sin(2*PI*(300*t+150*t*t)):s=44100:d=3" \
  -c:a pcm_s16le chirp.wav
lame --quiet --cbr -b 256 chirp.wav chirp.mp3
ffmpeg -nostdin -hide_banner -loglevel error -y -i chirp.wav -c:a wmav2 -b:a 256k chirp.wma

# Amplitude 0.5 on both channels.
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f lavfi -i "aevalsrc=0.5*sin(2*PI*1000*t)|0.5*sin(2*PI*1000*t):s=44100:d=8" \
  -c:a pcm_s16le "$tmp/tone.wav"
lame --quiet --cbr -b 256 "$tmp/tone.wav" tone1k.mp3
touch stamp

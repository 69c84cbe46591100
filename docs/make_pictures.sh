#!/usr/bin/env bash
# Redraws docs/player.png, the README's picture of both windows: a generated song plays with its
# lyrics beside it, rendered offscreen by tavimo-render on a scratch program directory.
#   bash docs/make_pictures.sh [BUILD_DIR]     (default build/test, as scripts/test.sh builds it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/test}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

song="$work/示例歌曲.mp3"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" \
  -ac 2 -b:a 128k -metadata title="示例歌曲" "$song"
# GB18030, as lyric files from the player's home ground usually are.
printf '%s\r\n' '[ti:示例歌曲]' \
  '[00:00.00]示例歌曲' '[00:00.60]一段四百四十赫兹的正弦波' '[00:01.20]歌词跟着播放的位置' \
  '[00:01.80]一行一行向上滚动' '[00:02.40]当前的一行在中间' '[00:03.00]用高亮的颜色显示' \
  '[00:20.00]上面五行已经唱过' '[00:30.00]下面五行还没有到' '[00:40.00]颜色可以在设置里改' \
  '[00:50.00]皮肤可以换成任何图片' | iconv -f UTF-8 -t GB18030 >"${song%mp3}lrc"

# Past the sixth line, so that five lines stand above the current one.
TAVIMO_HOME="$work/program" SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=offscreen \
  "$build/app/tavimo-render" "$work/out" --after 3600 "$song" >/dev/null
# Side by side as docked, 5 pixels apart.
ffmpeg -nostdin -loglevel error -y -i "$work/out/MainWindow.png" -i "$work/out/LyricsWindow.png" \
  -filter_complex "[0]pad=iw+5:ih:0:0:color=white[m];[m][1]hstack" -frames:v 1 -update 1 \
  "$root/docs/player.png"
echo "$root/docs/player.png"

#!/usr/bin/env bash
# Speed and footprint of the whole player, on a virtual X display of its own with a private
# PulseAudio server (null sink). Each figure is the median of several runs, with min and max:
#   launch_ms     launch -> first top-level window mapped (an X event), empty playlist
#   frame_ms      launch -> that window's first frame (its first pixels drawn, an X damage event)
#   rss_mb        resident memory 3 s after start, empty playlist
#   idle_cpu_ms   CPU time over the idle window (default 30 s), nothing playing
#   play_cpu_ms   CPU time over the same window while playing a 5-minute 128 kbps MP3, its
#                 200-line lyric file shown in the lyrics window
#   play_words_cpu_ms   the same with a word-timed 200-line lyric file (every line filling
#                 word by word as it is sung)
#   stream_ms     launch with a song argument -> its sound stream appears on the server
#   list1k_ms, list10k_ms   launch -> window mapped with a 1,000- / 10,000-song playlist file
#   list1k_frame_ms         launch -> first frame with the 1,000-song playlist file
# The floor, a do-nothing Qt 6 Widgets program showing one frameless 297 x 391 window
# (bench/qtfloor.cpp), is measured in every run beside the player (launch_ms, frame_ms, rss_mb,
# idle), and so is the same window showing one line of Chinese in the player's font ("floortext"):
# the least any window that shows the player's text pays, for fontconfig and the CJK face.
# mpg123 (when installed) gives the decoding floor: its stream_ms and play_cpu_ms on the same file.
# With --peers, audacious and qmmp (installed from Debian when missing, mpg123 too) are measured
# in the same run, interleaved with the player; the ratios against the goals follow.
#
# Freezes: the player is started with the inputs that used to freeze it, and its main window is
# pinged as a window manager does (_NET_WM_PING, bench/pingwatch.c), one ping at a time:
#   <input>_first_ms   launch -> the window's first answer
#   <input>_max_ms     the longest wait for an answer over the next 5 s (goal: <= 100 ms)
# for 1,000 / 10,000 / 100,000 songs on the command line (args1k, args10k, args100k), an MP3
# followed by 2 GB of zeros (zeros2g), a 64 MB WAV of empty chunks (emptywav), a playlist line of
# 60 MB clicked and double-clicked (line60m), and a 7.8 MB lyric file of 30,000 time tags on
# 250,000-character lines shown while playing (longlyrics). --no-freezes leaves them out.
# Run by hand; it is not part of the tests.
#
# With --play-only just the playing figures are measured (the player's two, and mpg123's).
#
# Usage: bench/run_bench.sh [--peers] [--play-only] [--runs N] [--seconds S] [--player PATH]
#                           [--no-build] [--no-freezes]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=5
seconds=30
peers=0
play_only=0
build=1
freezes=1
player=$root/build/bench-h/app/tavimo
while [ $# -gt 0 ]; do
  case $1 in
    --peers) peers=1 ;;
    --play-only) play_only=1 ;;
    --runs) runs=$2; shift ;;
    --seconds) seconds=$2; shift ;;
    --player) player=$(realpath "$2"); build=0; shift ;;
    --no-build) build=0 ;;
    --no-freezes) freezes=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

if [ "$build" = 1 ]; then
  [ -f "$root/build/bench-h/CMakeCache.txt" ] ||
    flock /tmp/tavimo-build.lock cmake -S "$root" -B "$root/build/bench-h" \
      -DCMAKE_BUILD_TYPE=Release >/dev/null
  flock /tmp/tavimo-build.lock cmake --build "$root/build/bench-h" -j2 --target tavimo qt_floor \
    >/dev/null
fi
[ -x "$player" ] || { echo "no player at $player" >&2; exit 1; }
floor=$root/build/bench-h/bench/qt_floor
# A player given by path brings the floor program of its own build tree, when that has one.
sibling=$(dirname "$player")/../bench/qt_floor
[ "$build" = 0 ] && [ -x "$sibling" ] && floor=$(realpath "$sibling")
[ -x "$floor" ] || { echo "no floor program at $floor (build the qt_floor target)" >&2; exit 1; }

# What the helper programs are built with; with --peers, the peers themselves.
wanted=(libxdamage-dev)
[ "$peers" = 1 ] && wanted+=(audacious qmmp mpg123)
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$pkg")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/tavimo-bench.XXXXXX)
bg_pids=()
cleanup() {
  local pid
  for pid in "${bg_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/launchwatch" "$root/bench/launchwatch.c" -lX11 -lXdamage -lpulse
cc -O2 -o "$work/pingwatch" "$root/bench/pingwatch.c" -lX11

# --- Song files: a 5-minute 128 kbps MP3, a 200-line lyric file beside it, two playlists.
music=$work/music
mkdir -p "$music"
song=$music/song.mp3
ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(220*t+3*t*t))+0.05*random(0)|0.3*sin(2*PI*(330*t+2*t*t))+0.05*random(1):s=44100:d=300" \
  -c:a pcm_s16le "$work/song.wav"
lame --quiet --cbr -b 128 "$work/song.wav" "$song"
rm "$work/song.wav"
awk 'BEGIN {
  printf "[ti:测试歌曲]\r\n[ar:测试歌手]\r\n"
  for (i = 0; i < 200; ++i) {
    ms = 500 + i * 1490
    printf "[%02d:%02d.%02d]第%d行 这是一行用来测量的歌词 line %d\r\n", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 10, i + 1, i + 1
  }
}' | iconv -f UTF-8 -t GB18030 >"$music/song.lrc"
# The same song under a second name, with the same lines timed word by word.
words=$music/words.mp3
ln "$song" "$words"
awk 'BEGIN {
  printf "[ti:测试歌曲]\r\n[ar:测试歌手]\r\n"
  split("这是 一行 用来 测量 的 歌词 line", w, " ")
  for (i = 0; i < 200; ++i) {
    ms = 500 + i * 1490
    printf "[%02d:%02d.%02d]", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 10
    for (j = 0; j <= 7; ++j) {
      t = ms + j * 180
      printf "<%02d:%02d.%02d>%s ", t / 60000, (t / 1000) % 60, (t % 1000) / 10, j == 0 ? "第" (i + 1) "行" : w[j]
    }
    printf "%d\r\n", i + 1
  }
}' | iconv -f UTF-8 -t GB18030 >"$music/words.lrc"

playlist_name=$(printf 'Tavimo音乐播放器默认列表.ini')
make_playlist() {  # COUNT DIR: the player's playlist file of COUNT songs in DIR
  mkdir -p "$2"
  awk -v n="$1" -v dir="$music" 'BEGIN {
    printf "Tavimo音乐播放器列表文件"
    for (i = 1; i <= n; ++i) printf "\r\n%s/歌手%d - 一首歌的名字 %05d.mp3*歌词: ", dir, i % 97, i
  }' | iconv -f UTF-8 -t GB18030 >"$2/$playlist_name"
}
make_playlist 1000 "$work/lists/1k"
make_playlist 10000 "$work/lists/10k"

# --- Virtual display and private sound server.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
bg_pids+=($!)
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=no --exit-idle-time=-1 --system=false -n \
  -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
  -L "module-native-protocol-unix auth-anonymous=1" --log-target=stderr 2>/dev/null &
bg_pids+=($!)
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
export PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native SDL_AUDIODRIVER=pulseaudio
# An idle null sink holds back new streams; a recorder attached early keeps it going.
parec -d nullsink.monitor >/dev/null 2>&1 &
bg_pids+=($!)
sleep 1.5

# --- The programs. Each has a home of its own, put back to its state after a warm-up run
# before every launch, so that what one run saves (a playlist, a resume point) does not carry over.
programs=(tavimo floor floortext)
[ "$peers" = 1 ] && programs+=(audacious qmmp)
players=(tavimo)
[ "$peers" = 1 ] && players+=(audacious qmmp)
have_mpg123=0
command -v mpg123 >/dev/null && have_mpg123=1

fresh_home() {  # NAME [VARIANT]: resets the program's home, prints it
  local home=$work/home/$1 pristine=$work/pristine/$1
  rm -rf "$home"
  if [ -d "$pristine" ]; then cp -a "$pristine" "$home"; else mkdir -p "$home"; fi
  if [ "$1" = tavimo ] && [ -n "${2:-}" ]; then
    cp "$work/lists/$2/$playlist_name" "$home/"
  fi
  echo "$home"
}

# command_of NAME HOME [SONG]: fills the array `cmd`
command_of() {
  local name=$1 home=$2
  shift 2
  cmd=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_CACHE_HOME="$home/.cache")
  case $name in
    tavimo) cmd+=(TAVIMO_HOME="$home" "$player" "$@") ;;
    floor) cmd+=("$floor") ;;
    floortext) cmd+=("$floor" --text) ;;
    audacious) cmd+=(audacious --qt "$@") ;;
    qmmp) cmd+=(qmmp "$@") ;;
  esac
}

results=$work/results
touch "$results"
note() { echo "$1 $2 $3" >>"$results"; }

launch_watch() {  # NAME METRIC FLAG [FRAME_METRIC] HOME [SONG]: with --paint, both figures
  local name=$1 metric=$2 flag=$3 frame_metric= home out line m
  shift 3
  [ "$flag" = --paint ] && { frame_metric=$1; shift; }
  home=$1
  shift
  command_of "$name" "$home" "$@"
  out=$("$work/launchwatch" "$flag" --timeout 20 -- "${cmd[@]}" 2>/dev/null)
  while read -r line; do
    [ -n "$line" ] || continue
    case $line in
      paint_ms=*) m=$frame_metric ;;
      *) m=$metric ;;
    esac
    if [ "${line#*=}" = timeout ]; then
      echo "  $name $m: timed out" >&2
    else
      note "$name" "$m" "${line#*=}"
    fi
  done <<<"$out"
}

cpu_snapshot() {  # PID: "tid ns" of each live thread, then "ticks ms" of the whole process
  local task
  for task in /proc/"$1"/task/*; do
    echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null)"
  done
  sed 's/.*) //' /proc/"$1"/stat | awk -v hz="$(getconf CLK_TCK)" '{ print "ticks", ($12 + $13) * 1000 / hz }'
}

cpu_window() {  # PID: CPU ms used from now over $seconds
  cpu_snapshot "$1" >"$work/cpu.a"
  sleep "$seconds"
  cpu_snapshot "$1" >"$work/cpu.b"
  # schedstat is exact per thread, and a thread born in the window counts from zero; a thread
  # that ended within it drops out, but the process's tick count still holds its time.
  awk 'NR == FNR { a[$1] = $2; next }
       $1 == "ticks" { t = $2 - a["ticks"]; next }
       { s += ($2 - a[$1]) / 1e6 }
       END { printf "%.1f", (t > s + 20) ? t : s }' "$work/cpu.a" "$work/cpu.b"
}

stop() {  # PID
  kill "$1" 2>/dev/null || true
  for _ in $(seq 200); do kill -0 "$1" 2>/dev/null || break; sleep 0.01; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

idle_and_memory() {  # NAME
  local pid
  command_of "$1" "$(fresh_home "$1")"
  "${cmd[@]}" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  note "$1" rss_mb "$(awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' /proc/$pid/status)"
  note "$1" idle_cpu_ms "$(cpu_window $pid)"
  stop $pid
}

playing() {  # NAME [SONG METRIC]
  local pid file=${2:-$song} metric=${3:-play_cpu_ms}
  if [ "$1" = mpg123 ]; then
    mpg123 -q -o pulse "$file" >/dev/null 2>&1 &
  else
    command_of "$1" "$(fresh_home "$1")" "$file"
    "${cmd[@]}" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep 3
  note "$1" "$metric" "$(cpu_window $pid)"
  stop $pid
}

# --- Inputs that used to freeze the player, made once.
if [ "$freezes" = 1 ]; then
  freeze=$work/freeze
  mkdir -p "$freeze/pl"
  cp "$song" "$freeze/a.mp3"
  cp "$song" "$freeze/zeros.mp3"
  truncate -s +2G "$freeze/zeros.mp3"
  # RIFF WAVE: a format chunk, then 8 Mi empty chunks (64 MB) and no audio.
  printf 'JUNK\0\0\0\0' >"$freeze/junk"
  for _ in $(seq 23); do cat "$freeze/junk" "$freeze/junk" >"$freeze/junk2"; mv "$freeze/junk2" "$freeze/junk"; done
  { printf 'RIFF\x1c\x00\x00\x04WAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00'
    printf '\x10\xb1\x02\x00\x04\x00\x10\x00'
    cat "$freeze/junk"; } >"$freeze/emptywav.wav"
  rm "$freeze/junk"
  { printf 'Tavimo音乐播放器列表文件\r\n/tmp/'; head -c $((60 << 20)) /dev/zero | tr '\0' 'x'
    printf '.mp3*歌词: \r\n%s*歌词: ' "$freeze/a.mp3"; } |
    iconv -f UTF-8 -t GB18030 >"$freeze/pl/$playlist_name"
  mkdir -p "$freeze/lyrics"
  cp "$song" "$freeze/lyrics/a.mp3"
  awk 'BEGIN {
    text = ""; for (k = 0; k < 25000; ++k) text = text "歌词 long "
    for (j = 0; j < 30; ++j) {
      line = ""
      for (i = 0; i < 1000; ++i) {
        ms = (i * 30 + j) * 10
        line = line sprintf("[%02d:%02d.%02d]", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 10)
      }
      printf "%s%s\r\n", line, substr(text, 1, 250000)
    }
  }' >"$freeze/lyrics/a.lrc"
fi

ping_watch() {  # INPUT [pingwatch options --] ARGS...: the player pinged, from the freeze folder
  local input=$1 home out
  shift
  home=$(fresh_home tavimo)
  [ "$input" = line60m ] && cp "$freeze/pl/$playlist_name" "$home/"
  command_of tavimo "$home"
  local opts=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do opts+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  out=$(cd "$freeze" && "$work/pingwatch" --seconds 5 --timeout 120 "${opts[@]}" -- "${cmd[@]}" "$@" \
    2>/dev/null)
  note tavimo "${input}_first_ms" "$(sed -n 's/^first_ms=//p' <<<"$out")"
  note tavimo "${input}_max_ms" "$(sed -n 's/^max_ms=//p' <<<"$out")"
}

freeze_inputs() {
  local n args
  for n in 1000 10000 100000; do
    # Short relative names keep 100,000 arguments within the system's limit.
    mapfile -t args < <(yes a.mp3 | head -n "$n")
    ping_watch "args$((n / 1000))k" -- "${args[@]}"
  done
  ping_watch zeros2g -- zeros.mp3
  ping_watch emptywav -- emptywav.wav
  ping_watch line60m --then 'xdotool mousemove --window "$WINDOW" 100 200 click 1 sleep 1 click --repeat 2 1' --
  ping_watch longlyrics -- lyrics/a.mp3
}

echo "load before: $(uptime)"
echo "player: $player ($(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo '?'))"
echo "runs: $runs, CPU windows: $seconds s, programs: ${programs[*]}$([ $have_mpg123 = 1 ] && echo ' mpg123')"

# Warm-up: page cache, font caches and first-start files; what it leaves is each home's start.
for name in "${programs[@]}"; do
  command_of "$name" "$work/home/$name"
  mkdir -p "$work/home/$name"
  "$work/launchwatch" --map --timeout 20 -- "${cmd[@]}" >/dev/null 2>&1 || true
  sleep 1
  mkdir -p "$work/pristine"
  cp -a "$work/home/$name" "$work/pristine/$name"
done

for run in $(seq "$runs"); do
  # The order turns each run, so that no program always follows the same one.
  order=("${programs[@]:$(((run - 1) % ${#programs[@]}))}" "${programs[@]:0:$(((run - 1) % ${#programs[@]}))}")
  echo "run $run/$runs: ${order[*]}"
  if [ "$play_only" = 1 ]; then
    playing tavimo
    playing tavimo "$words" play_words_cpu_ms
    [ "$have_mpg123" = 1 ] && playing mpg123
    continue
  fi
  for name in "${order[@]}"; do
    launch_watch "$name" launch_ms --paint frame_ms "$(fresh_home "$name")"
  done
  launch_watch tavimo list1k_ms --paint list1k_frame_ms "$(fresh_home tavimo 1k)"
  launch_watch tavimo list10k_ms --map "$(fresh_home tavimo 10k)"
  for name in "${order[@]}"; do
    case $name in floor*) continue ;; esac
    launch_watch "$name" stream_ms --stream "$(fresh_home "$name")" "$song"
    sleep 0.5
  done
  if [ "$have_mpg123" = 1 ]; then
    out=$("$work/launchwatch" --stream --timeout 20 -- mpg123 -q -o pulse "$song" 2>/dev/null)
    [ "${out#*=}" = timeout ] || note mpg123 stream_ms "${out#*=}"
    sleep 0.5
  fi
  for name in "${order[@]}"; do idle_and_memory "$name"; done
  for name in "${order[@]}"; do
    case $name in floor*) ;; *) playing "$name" ;; esac
  done
  playing tavimo "$words" play_words_cpu_ms
  [ "$have_mpg123" = 1 ] && playing mpg123
  [ "$freezes" = 1 ] && freeze_inputs
done
echo "load after: $(uptime)"

# --- Figures: median, min, max of each program's runs; then the ratios against the goals.
summary=$work/summary
sort -k1,1 -k2,2 -k3,3g "$results" | awk '
  function flush() { if (n) printf "%s %s %g %g %g %d\n", key1, key2, v[int((n + 1) / 2)], v[1], v[n], n }
  { k = $1 " " $2; if (k != prev) { flush(); n = 0; prev = k; key1 = $1; key2 = $2 } v[++n] = $3 }
  END { flush() }' >"$summary"

echo
printf '%-10s %-12s %10s %10s %10s %5s\n' program figure median min max runs
while read -r prog metric med lo hi n; do
  printf '%-10s %-12s %10s %10s %10s %5s\n' "$prog" "$metric" "$med" "$lo" "$hi" "$n"
done <"$summary"

median_of() { awk -v p="$1" -v m="$2" '$1 == p && $2 == m { print $3 }' "$summary"; }
lighter_peer() {  # METRIC: the smaller median of the peers
  local a b
  a=$(median_of audacious "$1")
  b=$(median_of qmmp "$1")
  awk -v a="$a" -v b="$b" 'BEGIN { if (a == "") print b; else if (b == "" || a < b) print a; else print b }'
}
goal() {  # TEXT OURS OTHER LIMIT KIND(ratio|diff)
  awk -v t="$1" -v o="$2" -v p="$3" -v l="$4" -v k="$5" 'BEGIN {
    if (o == "" || p == "" || (k == "ratio" && p == 0)) { printf "%-44s n/a\n", t; exit }
    if (k == "ratio") { r = o / p; printf "%-44s %8.3f (goal <= %s)  %s\n", t, r, l, r <= l ? "met" : "NOT MET" }
    else { d = o - p; printf "%-44s %+8.1f ms (goal <= %s)  %s\n", t, d, l, d <= l ? "met" : "NOT MET" }
  }'
}

echo
goal "launch -> mapped / Qt floor" "$(median_of tavimo launch_ms)" "$(median_of floor launch_ms)" 1.25 ratio
goal "resident memory / Qt floor" "$(median_of tavimo rss_mb)" "$(median_of floor rss_mb)" 1.25 ratio
goal "launch -> first frame / Qt floor" "$(median_of tavimo frame_ms)" "$(median_of floor frame_ms)" 1.25 ratio
goal "launch -> mapped / floor with text" "$(median_of tavimo launch_ms)" "$(median_of floortext launch_ms)" 1.25 ratio
goal "launch -> first frame / floor with text" "$(median_of tavimo frame_ms)" "$(median_of floortext frame_ms)" 1.25 ratio
goal "resident memory / floor with text" "$(median_of tavimo rss_mb)" "$(median_of floortext rss_mb)" 1.25 ratio
goal "launch -> mapped / faster peer" "$(median_of tavimo launch_ms)" "$(lighter_peer launch_ms)" 0.5 ratio
goal "resident memory / lighter peer" "$(median_of tavimo rss_mb)" "$(lighter_peer rss_mb)" 0.5 ratio
goal "idle CPU / lighter peer" "$(median_of tavimo idle_cpu_ms)" "$(lighter_peer idle_cpu_ms)" 0.2 ratio
goal "CPU while playing / mpg123" "$(median_of tavimo play_cpu_ms)" "$(median_of mpg123 play_cpu_ms)" 0.5 ratio
goal "CPU playing word-timed / plain lyrics" "$(median_of tavimo play_words_cpu_ms)" "$(median_of tavimo play_cpu_ms)" 1.5 ratio
goal "sound stream / mpg123" "$(median_of tavimo stream_ms)" "$(median_of mpg123 stream_ms)" 1.5 ratio
goal "sound stream / faster peer" "$(median_of tavimo stream_ms)" "$(lighter_peer stream_ms)" 1 ratio
goal "1,000-song start-up - empty start-up" "$(median_of tavimo list1k_ms)" "$(median_of tavimo launch_ms)" 10 diff
goal "the same at the first frame" "$(median_of tavimo list1k_frame_ms)" "$(median_of tavimo frame_ms)" 10 diff
if [ "$freezes" = 1 ]; then
  for input in args1k args10k args100k zeros2g emptywav line60m longlyrics; do
    goal "$input: longest unanswered ping" "$(median_of tavimo "${input}_max_ms")" 0 100 diff
  done
  goal "100,000 songs: first answer" "$(median_of tavimo args100k_first_ms)" 0 5000 diff
fi

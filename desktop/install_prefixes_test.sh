#!/usr/bin/env bash
# Installs the player into three prefixes in a scratch folder (as /usr, ~/.local and /opt would
# be) and starts each installed player with a song, as "Open with" does. Each must keep its
# files in the per-user folder, never beside its executable (also as root, who could write
# there), and decode with the helper installed beside it.
set -euo pipefail
build=$1
song=$2  # a WMA: it needs the decoding helper
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# The children of a process, from /proc (no procps needed).
children() {
  for status in /proc/[0-9]*/status; do
    awk -v p="$1" '/^PPid:/ && $2 == p { split(FILENAME, f, "/"); print f[3] }' "$status" 2>/dev/null
  done
}

list_name='Tavimo音乐播放器默认列表.ini'
for prefix in "$work/usr" "$work/home/.local" "$work/opt/tavimo"; do
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install --prefix $prefix"; }
  [ -f "$prefix/share/tavimo/installed" ] || fail "no install marker under $prefix"
  home="$work/home-$(basename "$prefix")"
  mkdir -p "$home"
  cp "$song" "$work/song.mp3"
  env -u TAVIMO_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
    SDL_AUDIODRIVER=dummy "$prefix/bin/tavimo" "$work/song.mp3" >"$work/player.log" 2>&1 &
  pid=$!
  list="$home/.config/tavimo/$list_name"
  helper=
  # Wait for the saved list and the running helper, with a deadline.
  for _ in $(seq 300); do
    if [ -z "$helper" ]; then
      for child in $(children "$pid"); do
        exe=$(readlink "/proc/$child/exe" 2>/dev/null || true)
        case "$exe" in *tavimo-decode*) helper=$exe ;; esac
      done
    fi
    [ -f "$list" ] && [ -n "$helper" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/player.log"; fail "player under $prefix ended"; }
    sleep 0.1
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  [ -f "$list" ] || { cat "$work/player.log"; fail "no playlist in $home/.config/tavimo"; }
  grep -q "song.mp3" "$list" || fail "the song is not in the saved list"
  [ ! -e "$prefix/bin/$list_name" ] || fail "the player under $prefix wrote into its bin folder"
  [ "$helper" = "$prefix/bin/tavimo-decode" ] || fail "the player under $prefix ran '$helper'"
done
# Without its user interface the installed player says so and ends, also with its song begun:
# it neither hangs nor plays on without a window.
prefix="$work/opt/tavimo"
find "$prefix" -name tavimo-ui.so -delete
status=0
env -u TAVIMO_HOME -u XDG_CONFIG_HOME HOME="$work/home-ui" QT_QPA_PLATFORM=offscreen \
  SDL_AUDIODRIVER=dummy timeout 20 "$prefix/bin/tavimo" "$work/song.mp3" >"$work/player.log" 2>&1 ||
  status=$?
[ "$status" = 1 ] || { cat "$work/player.log"; fail "without its interface the player ended with $status"; }
grep -q "cannot load the user interface" "$work/player.log" ||
  { cat "$work/player.log"; fail "without its interface the player did not say why"; }
echo "three prefixes: files per user, helpers their own; a missing interface reported"

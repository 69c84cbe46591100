# Shared helpers of the end-to-end scripts that drive the real player on a virtual X display.
# Source it after `set -uo pipefail`; it makes $work and cleans up what the script started.

work=$(mktemp -d)
# Ends what the script started and is still running (jobs lists only live children, so a reaped
# player's number is never reused by mistake), the player before the servers it uses.
cleanup() {
  local live=() pid i
  read -r -a live <<<"$(jobs -p | tr '\n' ' ')"
  for ((i = ${#live[@]} - 1; i >= 0; i--)); do kill "${live[i]}" 2>/dev/null; done
  for pid in "${live[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=0
check() {  # check NAME COMMAND...: runs the command, reports its outcome, counts failures
  local name=$1
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
    return 1
  fi
}
# poll SECONDS COMMAND...: true as soon as the command succeeds, false when time runs out.
poll() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
dump_logs() {
  local log
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
  done
}
abort() {
  echo "FAIL $*"
  dump_logs
  exit 1
}
finish() {
  if [ "$failures" -ne 0 ]; then
    dump_logs
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null ||
      abort "$tool is missing (bash scripts/setup.sh installs the test packages)"
  done
}

# start_display [XVFB OPTIONS...]: a virtual display of its own (SCREEN, default 1280x800x24);
# exports DISPLAY.
start_display() {
  Xvfb -displayfd 3 -screen 0 "${SCREEN:-1280x800x24}" -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.log" &
  poll 15 test -s "$work/display" || abort "Xvfb did not start"
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# start_openbox: Debian's openbox on the display, without the pull of window edges during moves
# (so that a window lands where it is dropped), and waits until it manages the screen.
start_openbox() {
  mkdir -p "$work/openbox"
  cat >"$work/openbox/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus><focusNew>yes</focusNew></focus>
</openbox_config>
XML
  openbox --sm-disable --config-file "$work/openbox/rc.xml" >"$work/openbox.log" 2>&1 &
  poll 15 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    abort "openbox did not start"
}

# start_player ARGS...: the player on a fresh program directory, with no session bus (without an
# address, libdbus would fork dbus-launch from a thread of the player, and a fork from a thread
# can hang a sanitizer build in the child) unless the caller set DBUS_SESSION_BUS_ADDRESS.
# With NO_BUS=1 the address is left unset, as on a desktop without a session bus.
start_player() {
  export TAVIMO_HOME="$work/program"
  mkdir -p "$TAVIMO_HOME"
  if [ "${NO_BUS:-0}" = 1 ]; then
    env -u DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM=xcb "$player" "$@" >"$work/player.log" 2>&1 &
  else
    DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}" \
      QT_QPA_PLATFORM=xcb "$player" "$@" >"$work/player.log" 2>&1 &
  fi
  player_pid=$!
}

# find_windows: the main window carries the caption, the lyrics window has none.
find_windows() {
  local w name
  main_win="" lyrics_win=""
  for w in $(xdotool search --onlyvisible --pid "$player_pid" 2>/dev/null); do
    name=$(xprop -id "$w" _NET_WM_NAME 2>/dev/null)
    case "$name" in
      *'= ' | *'= ""') lyrics_win=$w ;;
      *'= "'?*) main_win=$w ;;
    esac
  done
  [ -n "$main_win" ] && [ -n "$lyrics_win" ]
}
wait_for_windows() {
  # Generous: a sanitizer build on a loaded machine starts slowly.
  if ! poll 60 find_windows; then
    xwininfo -root -children 2>&1 | tail -n 20 >"$work/windows.log"
    kill -0 "$player_pid" 2>/dev/null || echo "the player is no longer running" >>"$work/windows.log"
    abort "the player's two windows did not appear"
  fi
}

geometry() {  # geometry WINDOW -> "x y width height" of its client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'
}
# offset -> "dx dy": the lyrics window's corner minus the main window's.
offset() {
  local mx my lx ly rest
  read -r mx my rest <<<"$(geometry "$main_win")"
  read -r lx ly rest <<<"$(geometry "$lyrics_win")"
  echo "$((lx - mx)) $((ly - my))"
}
map_state() { xwininfo -id "$1" | sed -n 's/.*Map State: //p'; }

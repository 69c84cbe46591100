#!/usr/bin/env bash
# Installs the built player into a scratch root, as a package build would, and checks what a
# desktop needs from it: the programs, a valid desktop entry whose Exec and Icon resolve to
# installed files, and the icon at every hicolor size it claims.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
fail() {
  echo "FAIL: $*"
  exit 1
}

DESTDIR="$root" cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }

for prog in tavimo tavimo-probe; do
  [ -x "$root/usr/bin/$prog" ] || fail "usr/bin/$prog not installed"
done

entry="$root/usr/share/applications/tavimo.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"

value() { sed -n "s/^$1=//p" "$entry"; }
exec_line=$(value Exec)
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no installed program"
# %F hands every file of "Open with" over, as separate arguments the player adds in turn.
[ "${exec_line#* }" = "%F" ] || fail "Exec=$exec_line does not take a list of files"
# Only what the command line accepts (names ending in mp3), so that "Open with" always plays.
[ "$(value MimeType)" = "audio/mpeg;" ] || fail "MimeType=$(value MimeType) is not MP3 alone"

icon=$(value Icon)
for size in 16 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  got=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24)
print(*struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not-png")' "$png")
  [ "$got" = "$size $size" ] || fail "${size}x${size} icon is $got"
done

# The installed probe runs on its own, without the build tree.
printf '[00:01.00]two\r\n[00:00.50]one\r\n' >"$work/song.lrc"
out=$("$root/usr/bin/tavimo-probe" lyrics "$work/song.lrc") || fail "installed tavimo-probe failed"
[ "$out" = $'500\tone\n1000\ttwo' ] || fail "installed tavimo-probe printed: $out"
echo "installed and valid: $(cd "$root" && find . -type f | sort | tr '\n' ' ')"

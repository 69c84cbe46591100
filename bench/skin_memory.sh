#!/usr/bin/env bash
# Peak resident memory of the whole player started with a huge default skin: a 30,000 x 30,000
# PNG (900 megapixels, about 12 MB on disk), plain and interlaced, and an 8000 x 8000 8-bit BMP
# (64 MB), against the same start with no skin. The player is
# tavimo-render (the real player on the offscreen platform, which writes its windows to PNG
# files and ends); the rendered main window must show the skin's colour. Run by hand.
#
# Usage: bench/skin_memory.sh [BUILD_DIR]   (default build/test)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/test}
render=$build/app/tavimo-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/skin.png" "$work/interlaced.png" <<'PY'
import struct, sys, zlib
w = h = 30000
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
# Adam7: each pass holds the rows from its start row by its step, the columns likewise.
passes = {0: [(0, 0, 1, 1)], 1: [(0, 0, 8, 8), (0, 4, 8, 8), (4, 0, 8, 4), (0, 2, 4, 4),
                                 (2, 0, 4, 2), (0, 1, 2, 2), (1, 0, 2, 1)]}
for path, interlace in zip(sys.argv[1:], (0, 1)):
    z = zlib.compressobj(1)
    body = []
    for row0, col0, row_step, col_step in passes[interlace]:
        cols = len(range(col0, w, col_step))
        row = b"\0" + bytes((0x40, 0x80, 0xC0)) * cols
        body += [z.compress(row) for _ in range(row0, h, row_step)] if cols else []
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, interlace))
                + chunk(b"IDAT", b"".join(body) + z.flush()) + chunk(b"IEND", b""))
PY
python3 - "$work/huge.bmp" <<'PY'
import struct, sys
w = h = 8000
offset = 14 + 40 + 256 * 4
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", offset + w * h, 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, w * h, 2835, 2835, 256, 0)
            + bytes((0xC0, 0x80, 0x40, 0)) + bytes(255 * 4) + bytes(w * h))
PY

# Peak RSS (MB) of one start.
measure() {
  python3 - "$render" "$work/out" "$1" <<'PY'
import os, resource, subprocess, sys
render, out, home = sys.argv[1:]
env = dict(os.environ, TAVIMO_HOME=home, QT_QPA_PLATFORM="offscreen")
subprocess.run([render, out, "--after", "200"], env=env, check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)
PY
}
# The main window's pixel at (240, 70), where no control covers the skin, from its rendered PNG
# (Qt writes 8-bit RGB or RGBA).
pixel() {
  python3 - "$work/out/MainWindow.png" <<'PY'
import struct, sys, zlib
d = open(sys.argv[1], "rb").read()
pos, idat, ihdr = 8, b"", None
while pos < len(d):
    n, kind = struct.unpack(">I4s", d[pos:pos + 8])
    if kind == b"IHDR": ihdr = struct.unpack(">IIBB", d[pos + 8:pos + 18])
    if kind == b"IDAT": idat += d[pos + 8:pos + 8 + n]
    pos += 12 + n
w, h, depth, ctype = ihdr
bpp = {2: 3, 6: 4}[ctype]
raw, stride, prev, rows = zlib.decompress(idat), w * bpp, bytearray(w * bpp), []
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], prev[i - bpp] if i >= bpp else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c][f]
        line[i] = (line[i] + pred) & 0xFF
    rows.append(line)
    prev = line
print("%02x%02x%02x" % tuple(rows[70][240 * bpp:240 * bpp + 3]))
PY
}
mkdir -p "$work/plain"
echo "peak RSS without a skin: $(measure "$work/plain") MB"
for skin in skin.png interlaced.png huge.bmp; do
  mkdir -p "$work/$skin.home"
  cp "$work/$skin" "$work/$skin.home/Tavimo音乐播放器图片"
  rss=$(measure "$work/$skin.home")
  echo "$skin ($(stat -c %s "$work/$skin") bytes): peak RSS $rss MB," \
    "main window shows #$(pixel) (the skin is #4080c0)"
done

#!/usr/bin/env python3
"""Draws the player's built-in pictures into assets/ (24-bit PNG, no alpha), and the desktop icon
in the sizes of the hicolor theme into assets/icons/ (PNG with alpha, round on a clear ground).

The pictures are committed; run this again only to change them:
    python3 tools/make_assets.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def write_png(path, width, height, pixel, alpha=False):
    """pixel(x, y) -> (r, g, b), or (r, g, b, a) with alpha."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def coverage(inside, x, y, n=4):
    """Share of the pixel (x, y) inside the shape, by n x n supersampling."""
    hits = 0
    for i in range(n):
        for j in range(n):
            if inside(x + (i + 0.5) / n, y + (j + 0.5) / n):
                hits += 1
    return hits / (n * n)


def note(cx, cy, s):
    """A quaver: an oval head, a stem and a flag, centred near (cx, cy), scale s."""

    def inside(x, y):
        hx, hy = cx - 0.25 * s, cy + 0.45 * s
        dx, dy = (x - hx) / (0.32 * s), (y - hy) / (0.22 * s)
        rx = dx * math.cos(0.35) + dy * math.sin(0.35)
        ry = -dx * math.sin(0.35) + dy * math.cos(0.35)
        if rx * rx + ry * ry <= 1:
            return True
        sx = cx + 0.02 * s
        if sx - 0.07 * s <= x <= sx + 0.05 * s and cy - 0.6 * s <= y <= cy + 0.42 * s:
            return True
        fy = cy - 0.6 * s
        return sx <= x <= sx + 0.35 * s and fy <= y <= fy + 0.22 * s + (x - sx) * 0.5

    return inside


BLUE_TOP = (96, 160, 230)
BLUE_BOTTOM = (18, 52, 120)


def background(x, y):
    t = y / 468.0
    base = mix(BLUE_TOP, BLUE_BOTTOM, t)
    # A faint diagonal sheen keeps the gradient from looking flat.
    base = mix(base, (255, 255, 255), 0.06 * max(0.0, 1 - abs(x - y * 0.8) / 160))
    # The badge: a white-rimmed circle with a note, in the top-left corner.
    cx, cy, r = 8.5, 14.5, 7.0
    ring = coverage(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= r * r, x, y)
    if ring:
        disc = coverage(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= (r - 1.2) ** 2, x, y)
        face = mix((255, 255, 255), (40, 110, 200), disc)
        face = mix(face, (255, 255, 255), coverage(note(cx, cy, 8.0), x, y))
        base = mix(base, face, ring)
    return base


def icon(x, y):
    cx = cy = 8.0
    disc = coverage(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= 7.6 ** 2, x, y)
    face = mix((255, 255, 255), (40, 110, 200), disc)
    return mix(face, (255, 255, 255), coverage(note(cx, cy, 10.0), x, y))


ICON_SIZES = (16, 32, 48, 64, 128, 256)


def desktop_icon(size):
    """The window icon's badge for the desktop: a white rim, a blue disc shaded from the top and a
    white note, outside the rim transparent. Drawn at each size rather than scaled, so that the
    small ones stay sharp."""
    k = size / 16.0
    cx = cy = size / 2.0
    outer = 7.8 * k
    inner = outer - max(1.0, 0.9 * k)
    glyph = note(cx + 0.3 * k, cy - 0.3 * k, 8.5 * k)

    def pixel(x, y):
        rim = coverage(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= outer * outer, x, y)
        if not rim:
            return (0, 0, 0, 0)
        disc = coverage(lambda u, v: (u - cx) ** 2 + (v - cy) ** 2 <= inner * inner, x, y)
        blue = mix((70, 140, 230), (25, 75, 165), y / (size - 1))
        face = mix((255, 255, 255), blue, disc)
        face = mix(face, (255, 255, 255), coverage(glyph, x, y))
        return face + (255 * rim,)

    return pixel


def button(width, height, fill, glyph):
    def pixel(x, y):
        top = mix(fill, (255, 255, 255), 0.18)
        base = mix(top, fill, y / (height - 1))
        return mix(base, (255, 255, 255), coverage(glyph, x, y))

    return pixel


def minimise_glyph(x, y):
    return 8.5 <= x <= 16.5 and 11 <= y <= 13


def close_glyph(x, y):
    cx, cy = 19.0, 9.0
    u, v = x - cx, y - cy
    if abs(u) > 4.5 or abs(v) > 4.5:
        return False
    return abs(u - v) <= 1.1 or abs(u + v) <= 1.1


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "background.png"), 387, 469, background)
    write_png(os.path.join(OUT, "icon16.png"), 16, 16, icon)
    os.makedirs(os.path.join(OUT, "icons"), exist_ok=True)
    for size in ICON_SIZES:
        write_png(os.path.join(OUT, "icons", "tavimo-%d.png" % size), size, size,
                  desktop_icon(size), alpha=True)
    blue, light, dark = (40, 100, 190), (70, 140, 230), (20, 60, 130)
    for name, fill in (("normal", blue), ("hover", light), ("pressed", dark)):
        write_png(os.path.join(OUT, "minimise_%s.png" % name), 25, 18,
                  button(25, 18, fill, minimise_glyph))
    for name, fill in (("normal", blue), ("hover", (220, 30, 30)), ("pressed", (130, 10, 10))):
        write_png(os.path.join(OUT, "close_%s.png" % name), 38, 18,
                  button(38, 18, fill, close_glyph))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Counts near-white or near-black pixels in rectangles of an X window dump (xwd -id).

    xwd_pixels.py DUMP white:X,Y,W,H black:X,Y,W,H ...

Prints one count per rectangle. Text drawn in white or black over the player's blue background is
counted; the background itself never is (its blue channel stays far from both ends).
"""
import struct
import sys


def read_xwd(path):
    data = open(path, "rb").read()
    (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
     blue_mask, _bits_per_rgb, _entries, ncolors) = struct.unpack(">20I", data[:80])
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        sys.exit("unsupported dump: format %d, %d bits per pixel" % (pixmap_format, bits_per_pixel))
    pixels = data[header_size + 12 * ncolors:]
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"

    def channel(value, mask):
        shift = (mask & -mask).bit_length() - 1
        return ((value & mask) >> shift) * 255 // (mask >> shift)

    def pixel(x, y):
        at = y * bytes_per_line + x * step
        value = int.from_bytes(pixels[at:at + step], order)
        return channel(value, red_mask), channel(value, green_mask), channel(value, blue_mask)

    return width, height, pixel


def main():
    width, height, pixel = read_xwd(sys.argv[1])
    counts = []
    for region in sys.argv[2:]:
        kind, rect = region.split(":")
        x0, y0, w, h = (int(v) for v in rect.split(","))
        if kind == "white":
            near = lambda p: min(p) >= 215
        else:
            near = lambda p: max(p) <= 60
        counts.append(sum(near(pixel(x, y))
                          for y in range(y0, min(y0 + h, height))
                          for x in range(x0, min(x0 + w, width))))
    print(*counts)


if __name__ == "__main__":
    main()

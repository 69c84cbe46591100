#!/usr/bin/env python3
"""Succeeds when the last half second of a raw recording (s16le, stereo, 44100 Hz) is a tone of
the given frequency, within 3 %, judged by its zero crossings.

    tone.py RECORDING.raw HZ
"""
import math
import struct
import sys

RATE = 44100


def main():
    want = float(sys.argv[2])
    data = open(sys.argv[1], "rb").read()
    frames = len(data) // 4
    take = RATE // 2
    if frames < take:
        return 1
    raw = data[(frames - take) * 4:frames * 4]
    left = struct.unpack("<%dh" % (2 * take), raw)[0::2]
    rms = math.sqrt(sum(s * s for s in left) / take)
    if rms < 20:
        print("tone.py: silent (rms %.1f)" % rms)
        return 1
    crossings = sum(1 for a, b in zip(left, left[1:]) if (a < 0) != (b < 0))
    hz = crossings / 2 / (take / RATE)
    if abs(hz - want) > 0.03 * want:
        print("tone.py: %.1f Hz, not %.0f (rms %.1f)" % (hz, want, rms))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

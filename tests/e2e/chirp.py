#!/usr/bin/env python3
"""Succeeds when a raw recording (s16le, stereo, 44100 Hz) holds one start of a chirp, a tone
whose pitch rises from START_HZ by RISE_HZ_PER_S a second, from its first frame: the pitch of
each tenth of a second over the first second after the sound begins is the chirp's pitch that
far into the song (within 5 %; a song started again would fall back to START_HZ), and the level
of its first 200 ms is that of a sine of AMPLITUDE (within 3 dB; never a louder start).

    chirp.py RECORDING.raw START_HZ RISE_HZ_PER_S AMPLITUDE [FROM_FRAME]
"""
import math
import struct
import sys

RATE = 44100


def main():
    start_hz, rise, amplitude = (float(a) for a in sys.argv[2:5])
    skip = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    data = open(sys.argv[1], "rb").read()[skip * 4:]
    frames = len(data) // 4
    left = [v / 32768.0 for v in struct.unpack("<%dh" % (2 * frames), data[:frames * 4])[0::2]]
    onset = next((i for i, v in enumerate(left) if abs(v) > 0.2 * amplitude), None)
    if onset is None:
        print("chirp.py: no sound in %d frames" % frames)
        return 1
    if frames - onset < RATE * 11 // 10:
        print("chirp.py: only %d frames after the sound began" % (frames - onset))
        return 1
    failures = []
    window = RATE // 10
    for k in range(10):
        part = left[onset + k * window:onset + (k + 1) * window]
        crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
        hz = crossings / 2 / (window / RATE)
        want = start_hz + rise * (k + 0.5) / 10
        if abs(hz - want) > 0.05 * want:
            failures.append("at %.1f s: %.0f Hz, not %.0f" % (k / 10, hz, want))
    expected = amplitude / math.sqrt(2)
    step = RATE // 50
    # The first 10 ms fade in.
    for at in range(onset + RATE // 100, onset + RATE // 5 - step, step):
        part = left[at:at + step]
        rms = math.sqrt(sum(v * v for v in part) / len(part))
        db = 20 * math.log10(max(rms, 1e-9) / expected)
        if abs(db) > 3:
            failures.append("at +%d ms: level %+.1f dB" % ((at - onset) * 1000 // RATE, db))
    for failure in failures:
        print("chirp.py: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

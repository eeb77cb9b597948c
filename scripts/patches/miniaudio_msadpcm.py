#!/usr/bin/env python3
"""Bounds the MS-ADPCM step size in the unpacked miniaudio header (usage: miniaudio_msadpcm.py HEADER).

The decoder multiplies the step by up to 3 for every nibble and keeps it in an int: a hostile file
makes it overflow, which is undefined behaviour. The step is taken in 64 bits and kept between 16,
its floor, and 2^27 - 1, which no real file reaches and under which every sum of the decoder fits
an int. Exits 0 when done or already done, 1 when the header is not the one this was written for.
"""
import re
import sys

MARK = "/* tarvelo: MS-ADPCM step bounded */"
STEP = re.compile(r"pWav->msadpcm\.delta\[(\d)\] = \(adaptationTable\[(.+?)\] \* pWav->msadpcm\.delta\[\1\]\) >> 8;")


def bounded(m):
    d, index = m.group(1), m.group(2)
    return ("pWav->msadpcm.delta[%s] = ma_dr_wav_clamp((ma_int32)(((ma_int64)adaptationTable[%s] * "
            "pWav->msadpcm.delta[%s]) >> 8), 16, 0x07FFFFFF); %s" % (d, index, d, MARK))


def main():
    path = sys.argv[1]
    text = open(path, encoding="latin-1").read()
    if MARK in text:
        return 0
    patched, n = STEP.subn(bounded, text)
    if n != 4:
        print("miniaudio_msadpcm.py: %s: %d step updates where 4 were expected" % (path, n), file=sys.stderr)
        return 1
    open(path, "w", encoding="latin-1").write(patched)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Guards the MS-ADPCM decoder in the unpacked miniaudio header (usage: miniaudio_msadpcm.py HEADER).

The step size: the decoder multiplies it by up to 3 for every nibble and keeps it in an int, so a
hostile file makes it overflow, which is undefined behaviour. It is taken in 64 bits and kept
between 16, its floor, and 2^27 - 1, which no real file reaches and under which every sum of the
decoder fits an int.

The predictor: a block header naming a coefficient pair beyond the table stops the read, but the
block stays half begun, and the next read indexes the table with it. Such a block now ends the
stream. Each change is made once; exits 0 when done or already done, 1 when the header is not the
one this was written for.
"""
import re
import sys

STEP_MARK = "/* tarvelo: MS-ADPCM step bounded */"
STEP = re.compile(r"pWav->msadpcm\.delta\[(\d)\] = \(adaptationTable\[(.+?)\] \* pWav->msadpcm\.delta\[\1\]\) >> 8;")
PREDICTOR_MARK = "/* tarvelo: a bad predictor ends the stream */"
PREDICTOR = re.compile(r"(if \(pWav->msadpcm\.predictor\[0\] >= ma_dr_wav_countof\(coeff1Table\)[^{]*\{\s*)"
                       r"return totalFramesRead;")


def bounded(m):
    d, index = m.group(1), m.group(2)
    return ("pWav->msadpcm.delta[%s] = ma_dr_wav_clamp((ma_int32)(((ma_int64)adaptationTable[%s] * "
            "pWav->msadpcm.delta[%s]) >> 8), 16, 0x07FFFFFF); %s" % (d, index, d, STEP_MARK))


def ended(m):
    return (m.group(1) + "pWav->readCursorInPCMFrames = pWav->totalPCMFrameCount; %s return totalFramesRead;"
            % PREDICTOR_MARK)


def patch(text, path, mark, pattern, replace, expected):
    if mark in text:
        return text
    patched, n = pattern.subn(replace, text)
    if n != expected:
        print("miniaudio_msadpcm.py: %s: %d places for %s where %d were expected" % (path, n, mark, expected),
              file=sys.stderr)
        return None
    return patched


def main():
    path = sys.argv[1]
    text = open(path, encoding="latin-1").read()
    for mark, pattern, replace, expected in ((STEP_MARK, STEP, bounded, 4), (PREDICTOR_MARK, PREDICTOR, ended, 2)):
        text = patch(text, path, mark, pattern, replace, expected)
        if text is None:
            return 1
    open(path, "w", encoding="latin-1").write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())

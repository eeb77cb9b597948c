#!/usr/bin/env python3
"""Writes mono 16-bit PCM WAVE files with loop markers, chunk by chunk from the RIFF layout.

Usage: make_marker_wavs.py <folder>. Every file holds 3000 frames unless its name says otherwise.
"""
import os
import struct
import sys

FRAMES = 3000


def chunk(cid, body):
    data = cid + struct.pack("<I", len(body)) + body
    return data + (b"\0" if len(body) % 2 else b"")


def fmt(rate=22050):
    # PCM, mono, rate, byte rate, block align 2, 16 bits
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16))


def data(frames=FRAMES):
    return chunk(b"data", struct.pack("<%dh" % frames, *[(i * 37) % 2000 - 1000 for i in range(frames)]))


def ramp(frames=FRAMES):
    # sample i is 10 * i: what a voice plays tells where in the file it is
    return chunk(b"data", struct.pack("<%dh" % frames, *[10 * i for i in range(frames)]))


def smpl(start, end, loops=1):
    # manufacturer, product, sample period, MIDI unity note, pitch fraction, SMPTE format,
    # SMPTE offset, number of loops, sampler data; then one loop: id, type, start, end,
    # fraction, play count
    head = struct.pack("<9I", 0, 0, 45351, 60, 0, 0, 0, loops, 0)
    return chunk(b"smpl", head + struct.pack("<6I", 0, 0, start, end, 0, 0))


def cue(offsets, stated=None):
    count = len(offsets) if stated is None else stated
    body = struct.pack("<I", count)
    for i, off in enumerate(offsets):
        # id, position, data chunk id, chunk start, block start, sample offset
        body += struct.pack("<II4sIII", i + 1, off, b"data", 0, 0, off)
    return chunk(b"cue ", body)


def wave(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


FILES = {
    "smpl_loop.wav": wave(fmt(), data(), smpl(1000, 1999)),
    "reversed_loop_cues.wav": wave(fmt(), data(), smpl(1500, 1500), cue([800, 300])),
    "one_cue.wav": wave(fmt(), data(), cue([500])),
    "loop_past_end.wav": wave(fmt(), data(), smpl(1000, 5000)),
    "loop_starts_past_end.wav": wave(fmt(), data(), smpl(3500, 4000)),
    "odd_chunk_first.wav": wave(fmt(), chunk(b"junk", b"abc"), data(), smpl(1000, 1999)),
    "cue_count_huge.wav": wave(fmt(), data(), cue([200, 100], stated=0xFFFFFFFF)),
    "loop_end_all_bits.wav": wave(fmt(), data(), smpl(10, 0xFFFFFFFF)),
    "ramp_loop_48k.wav": wave(fmt(48000), ramp(), smpl(1000, 1999)),
    "no_frames.wav": wave(fmt(), chunk(b"data", b"")),
}

if __name__ == "__main__":
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, content in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content)

"""A short PCM sound: a hum of two tones under a slow swell, mono 16-bit."""
import math
import struct


def hum(seconds=0.5, rate=11025, base=110.0):
    count = int(seconds * rate)
    samples = []
    for i in range(count):
        t = i / rate
        swell = 0.6 + 0.4 * math.sin(2 * math.pi * 2 * t)
        v = swell * (0.6 * math.sin(2 * math.pi * base * t) + 0.3 * math.sin(2 * math.pi * base * 3 * t))
        samples.append(int(max(-1.0, min(1.0, v)) * 12000))
    data = struct.pack("<%dh" % count, *samples)
    fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE" +
            b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data)

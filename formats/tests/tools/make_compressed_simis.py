#!/usr/bin/env python3
"""Writes compressed SIMIS copies of the route fixtures into tests/data/compressed.

A compressed SIMIS file is "SIMISA@F", the inflated body size as u32 little-endian, "@@@@" and
one zlib stream of the body; the body is the file without its 16-byte "SIMISA@@@@@@@@@@" header
(so it begins with "JINX0"). The UTF-16 form writes the header as UTF-16LE after FF FE and
compresses the UTF-16LE body. Also writes a binary world file, which readers must refuse.
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
DATA = HERE.parent / "data"
OUT = DATA / "compressed"
HEADER = b"SIMISA@@@@@@@@@@"


def narrow(plain: bytes) -> bytes:
    assert plain.startswith(HEADER)
    body = plain[len(HEADER):]
    return b"SIMISA@F" + struct.pack("<I", len(body)) + b"@@@@" + zlib.compress(body, 9)


def utf16(plain: bytes) -> bytes:
    body = plain[len(HEADER):].decode("latin-1").encode("utf-16-le")
    head = "SIMISA@F".encode("utf-16-le")
    return b"\xff\xfe" + head + struct.pack("<I", len(body)) + "@@@@@@".encode("utf-16-le") + zlib.compress(body)


def main():
    OUT.mkdir(exist_ok=True)
    world = (DATA / "content/ROUTES/Demo/WORLD/w-000001+000002.w").read_bytes()
    tdb = (DATA / "content/ROUTES/Demo/Demo.tdb").read_bytes()
    (OUT / "w-000001+000002.w").write_bytes(narrow(world))
    (OUT / "Demo.tdb").write_bytes(narrow(tdb))
    (OUT / "utf16-w-000001+000002.w").write_bytes(utf16(world))
    binary_body = b"JINX0w1b______" + bytes(range(40))
    (OUT / "binary-w+000000+000000.w").write_bytes(
        b"SIMISA@F" + struct.pack("<I", len(binary_body)) + b"@@@@" + zlib.compress(binary_body))


if __name__ == "__main__":
    main()

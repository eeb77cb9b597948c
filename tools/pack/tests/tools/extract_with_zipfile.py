#!/usr/bin/env python3
"""Extracts every file entry of a zip archive with Python's zipfile; method-93 entries are
read raw from their local header and decoded with the zstandard module."""
import os
import struct
import sys
import zipfile
import zlib

import zstandard


def raw_body(handle, info):
    handle.seek(info.header_offset)
    header = handle.read(30)
    signature, = struct.unpack_from("<I", header, 0)
    if signature != 0x04034B50:
        raise ValueError("bad local header for " + info.filename)
    name_length, extra_length = struct.unpack_from("<HH", header, 26)
    handle.seek(info.header_offset + 30 + name_length + extra_length)
    return handle.read(info.compress_size)


def main(archive, target):
    with zipfile.ZipFile(archive) as zf, open(archive, "rb") as handle:
        for info in zf.infolist():
            if info.is_dir():
                continue
            if info.compress_type == 93:
                data = zstandard.ZstdDecompressor().decompress(raw_body(handle, info),
                                                               max_output_size=info.file_size)
                if zlib.crc32(data) != info.CRC:
                    raise ValueError("crc mismatch for " + info.filename)
            else:
                data = zf.read(info)
            path = os.path.join(target, info.filename)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as out:
                out.write(data)
            print(info.compress_type, info.filename)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

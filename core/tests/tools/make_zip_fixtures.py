#!/usr/bin/env python3
"""Writes zip packs with Python's zipfile for the archive reader tests.

usage: make_zip_fixtures.py SOURCE_DIR OUT_DIR

  py_stored.zip   every file of SOURCE_DIR, stored
  py_deflate.zip  the same, deflated
  py_zip64.zip    the same, deflated, with ZIP64 sizes, offsets and end records
  py_zstd.zip     the same, method 93 (Zstandard) through the zstandard module
"""
import os
import sys
import zipfile

import zstandard

ZSTD_METHOD = 93


class _ZstdCompressor:
    def __init__(self):
        self._obj = zstandard.ZstdCompressor(level=3).compressobj()

    def compress(self, data):
        return self._obj.compress(data)

    def flush(self):
        return self._obj.flush()


def _teach_zipfile_zstd():
    # zipfile refuses methods it does not know; give it a compressor for method 93.
    original_check = zipfile._check_compression
    original_get = zipfile._get_compressor

    def check(compression):
        if compression != ZSTD_METHOD:
            original_check(compression)

    def get(compress_type, compresslevel=None):
        if compress_type == ZSTD_METHOD:
            return _ZstdCompressor()
        return original_get(compress_type, compresslevel)

    zipfile._check_compression = check
    zipfile._get_compressor = get
    zipfile.compressor_names.setdefault(ZSTD_METHOD, "zstd")


def files_of(source):
    for folder, dirs, names in os.walk(source):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(folder, name)
            yield full, os.path.relpath(full, source)


def write(path, source, method):
    with zipfile.ZipFile(path, "w", compression=method) as z:
        for full, rel in files_of(source):
            z.write(full, rel)


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "py_stored.zip"), source, zipfile.ZIP_STORED)
    write(os.path.join(out, "py_deflate.zip"), source, zipfile.ZIP_DEFLATED)

    # A limit of a few bytes makes zipfile write the ZIP64 forms that real 4 GiB packs need.
    saved = zipfile.ZIP64_LIMIT
    zipfile.ZIP64_LIMIT = 16
    try:
        write(os.path.join(out, "py_zip64.zip"), source, zipfile.ZIP_DEFLATED)
    finally:
        zipfile.ZIP64_LIMIT = saved

    _teach_zipfile_zstd()
    write(os.path.join(out, "py_zstd.zip"), source, ZSTD_METHOD)


if __name__ == "__main__":
    main()

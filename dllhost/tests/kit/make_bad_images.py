#!/usr/bin/env python3
"""Writes files named *.dll that are no 32-bit Windows DLL, from a real one and a 64-bit ELF library.

usage: make_bad_images.py PE32_DLL ELF64_LIBRARY FOLDER
"""
import os
import shutil
import struct
import sys


def main(pe32, elf64, folder):
    os.makedirs(folder, exist_ok=True)
    image = bytearray(open(pe32, "rb").read())
    pe = struct.unpack_from("<I", image, 60)[0]
    # The same DLL claimed for x86-64: the machine and the optional header's magic.
    wide = bytearray(image)
    struct.pack_into("<H", wide, pe + 4, 0x8664)
    struct.pack_into("<H", wide, pe + 24, 0x020B)
    open(os.path.join(folder, "pe64.dll"), "wb").write(wide)
    shutil.copyfile(elf64, os.path.join(folder, "elf64.dll"))
    open(os.path.join(folder, "text.dll"), "w").write("This is a text file, not a DLL.\n")
    open(os.path.join(folder, "truncated.dll"), "wb").write(image[:1024])


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])

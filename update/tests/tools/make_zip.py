#!/usr/bin/env python3
"""Writes a zip archive for the installer's tests, straight from the format's description.

usage: make_zip.py OUT SPEC.json

SPEC is a list of entries: {"name": text, "data": text, "size": repeat "data" to this many bytes,
"mode": Unix mode (octal text, e.g. "100755"; absent: a DOS-made entry), "deflate": bool,
"damage": true to flip a byte of the stored data so its CRC no longer matches,
"declare": an uncompressed size written into the entry's central-directory record,
"nul_at": the place in the name where a NUL byte takes the place of its character in both headers}.
"""
import json
import sys
import zipfile


def main():
    out, spec_path = sys.argv[1:3]
    with open(spec_path, encoding="utf-8") as f:
        spec = json.load(f)
    damaged = []
    declared = {}
    nuls = []
    with zipfile.ZipFile(out, "w") as z:
        for e in spec:
            info = zipfile.ZipInfo(e["name"], date_time=(2026, 1, 2, 3, 4, 6))
            data = e.get("data", "").encode("utf-8")
            if "size" in e:
                data = (data * (e["size"] // max(len(data), 1) + 1))[: e["size"]]
            if "mode" in e:
                info.create_system = 3
                info.external_attr = int(e["mode"], 8) << 16
            else:
                info.create_system = 0
            info.compress_type = zipfile.ZIP_DEFLATED if e.get("deflate") else zipfile.ZIP_STORED
            z.writestr(info, data)
            if "declare" in e:
                declared[e["name"].encode("utf-8")] = e["declare"]
            if "nul_at" in e:
                nuls.append((e["name"].encode("utf-8"), e["nul_at"]))
            if e.get("damage"):
                damaged.append(z.infolist()[-1])
    if damaged:
        with open(out, "r+b") as f:
            for info in damaged:
                f.seek(info.header_offset + 26)
                name_len = int.from_bytes(f.read(2), "little")
                extra_len = int.from_bytes(f.read(2), "little")
                at = info.header_offset + 30 + name_len + extra_len
                f.seek(at)
                b = f.read(1)
                f.seek(at)
                f.write(bytes([b[0] ^ 0xFF]))

    if declared:
        with open(out, "r+b") as f:
            data = bytearray(f.read())
            at = data.find(b"PK\x01\x02")
            while at >= 0:
                name_len = int.from_bytes(data[at + 28:at + 30], "little")
                name = bytes(data[at + 46:at + 46 + name_len])
                if name in declared:
                    data[at + 24:at + 28] = declared[name].to_bytes(4, "little")
                at = data.find(b"PK\x01\x02", at + 46)
            f.seek(0)
            f.write(data)

    if nuls:
        with open(out, "r+b") as f:
            data = bytearray(f.read())
            for name, at in nuls:
                for signature, offset in ((b"PK\x03\x04", 30), (b"PK\x01\x02", 46)):
                    head = data.find(signature)
                    while head >= 0:
                        if data[head + offset:head + offset + len(name)] == name:
                            data[head + offset + at] = 0
                        head = data.find(signature, head + 4)
            f.seek(0)
            f.write(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the seeds that no fixture provides: packs, PNG images and small settings files.

usage: make_seeds.py SOURCE_ROOT OUT_FOLDER

  packs/          stored, deflate, ZIP64 and Zstandard packs of a few small fixtures and a
                  pack description (core/tests/tools/make_zip_fixtures.py writes them)
  png/            PNG images of every colour type and depth, with a palette, transparency and
                  interlacing, written from the format's description with zlib
  net/net-frames/ network frames of every message kind (net/tests/tools/net_codec.py writes them)
  update-feeds/   release feeds: a full release, assets with paths, digests, deep nesting, escapes
  update-archives/ release archives: a good one in a top folder, and ones with "..", absolute
                  names, links, names twice, names the install gives its own files, lying sizes
  situations/     situation files of a few trains, one broken
  console/        console lines of every command
  dynamic/        two routes laid with dynamic track, one with entries that cannot be laid
                  (tools/track_check/tests/tools/make_track_routes.py writes them)
  tarvelo.ini, tarvelo-pack.ini, cube.s.tarvelo, viewer_state.ini
"""
import os
import shutil
import json
import struct
import subprocess
import sys
import warnings
import zipfile
import zlib

PACK_FILES = [
    "formats/tests/data/env/sample.env",
    "formats/tests/data/world_sound/w+000010-000020.ws",
    "formats/tests/data/content/ROUTES/Demo/PATHS/A1.pat",
]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, colour_type, depth, rows, palette=None, transparency=None, interlace=0):
    out = b"\x89PNG\r\n\x1a\n"
    out += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    if palette:
        out += chunk(b"PLTE", palette)
    if transparency:
        out += chunk(b"tRNS", transparency)
    out += chunk(b"IDAT", zlib.compress(rows, 9))
    return out + chunk(b"IEND", b"")


def scanlines(width, height, bits_per_pixel, filter_type=0):
    """Rows of a simple gradient, each with its filter byte."""
    row_bytes = (width * bits_per_pixel + 7) // 8
    data = b""
    for y in range(height):
        data += bytes([filter_type]) + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes))
    return data


def adam7_rows(width, height, bits_per_pixel):
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    data = b""
    for x0, y0, dx, dy in passes:
        w = (width - x0 + dx - 1) // dx if width > x0 else 0
        h = (height - y0 + dy - 1) // dy if height > y0 else 0
        if w and h:
            data += scanlines(w, h, bits_per_pixel, filter_type=1)
    return data


def write_pngs(out):
    os.makedirs(out, exist_ok=True)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
    images = {}
    for colour_type, depths in {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}.items():
        for depth in depths:
            bpp = channels[colour_type] * depth
            palette = bytes((i * 7) & 0xFF for i in range(3 << depth)) if colour_type == 3 else None
            transparency = {0: b"\x00\x01", 2: b"\x00\x01\x00\x02\x00\x03", 3: b"\x80\x00"}.get(colour_type)
            images[f"type{colour_type}_{depth}bit.png"] = png(5, 3, colour_type, depth, scanlines(5, 3, bpp, 4),
                                                              palette, transparency)
    images["adam7_rgba.png"] = png(9, 9, 6, 8, adam7_rows(9, 9, 32), interlace=1)
    images["adam7_grey2.png"] = png(3, 5, 0, 2, adam7_rows(3, 5, 2), interlace=1)
    for name, data in images.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def write_packs(source_root, out):
    files = os.path.join(out, "pack-files")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(os.path.join(files, "sub"))
    for rel in PACK_FILES:
        shutil.copy(os.path.join(source_root, rel), os.path.join(files, "sub"))
    with open(os.path.join(files, "tarvelo-pack.ini"), "w") as f:
        f.write("[pack]\nname = seed\npriority = 7\n")
    tool = os.path.join(source_root, "core/tests/tools/make_zip_fixtures.py")
    subprocess.run([sys.executable, tool, files, os.path.join(out, "packs")], check=True)
    shutil.rmtree(files)


def write_feeds(out):
    os.makedirs(out, exist_ok=True)
    digest = "sha256:" + "AB" * 32

    def asset(name, more=None):
        a = {"name": name, "browser_download_url": "https://example.org/" + name, "size": 1234}
        a.update(more or {})
        return a

    def release(assets, **more):
        r = {"tag_name": "v0.12.0", "html_url": "https://example.org/r",
             "body": "Intro\r\n### What's new\r\n\r\nFaster loading\r\n  of routes.\r\n\r\n### Fixes\r\n",
             "assets": assets}
        r.update(more)
        return json.dumps(r)

    feeds = {
        "release.json": release([asset("Tarvelo-linux-x64-0.12.0.zip", {"digest": digest}),
                                 asset("Tarvelo-linux-x64-0.12.0.zip.sha256")]),
        "path-asset.json": release([asset("Tarvelo-linux-x64/../../x.zip")]),
        "backslash-asset.json": release([asset("Tarvelo-linux-x64\\..\\x.zip")]),
        "plain-http.json": release([asset("Tarvelo-linux-x64.zip", {"browser_download_url": "http://a/b"})]),
        "numbers.json": '{"tag_name":"1.2.3-rc1","assets":[{"name":"Tarvelo-linux-x64.ZIP","size":-5e3,'
                        '"browser_download_url":"https://x/y"}],"n":[0,-0.0,1E+9,123456789012345678901234567890]}',
        "escapes.json": '{"tag_name":"v\\u0030.1","body":"\\ud83d\\ude00 \\udc00 \\ud800x \\"\\/\\b\\f\\n\\r\\t"}',
        "deep.json": "[" * 64 + "]" * 64,
        "too-deep.json": '{"a":' * 66 + "1" + "}" * 66,
        "literals.json": '[true,false,null,truex]',
    }
    for name, text in feeds.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


def write_archives(out):
    os.makedirs(out, exist_ok=True)

    def entry(z, name, data=b"x", mode=None):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 2, 3, 4, 6))
        if mode is not None:
            info.create_system = 3
            info.external_attr = mode << 16
        z.writestr(info, data)

    def archive(name, entries, deflate=False):
        path = os.path.join(out, name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED) as z:
            for e in entries:
                entry(z, *e)
        return path

    menu = ("tarvelo_game", b"new menu", 0o100755)
    archive("good.zip", [("Tarvelo-0.12.0/", b"", 0o40755), ("Tarvelo-0.12.0/tarvelo_game", b"m", 0o100755),
                         ("Tarvelo-0.12.0/lib/data.bin", b"data" * 20, 0o100640)], deflate=True)
    archive("dotdot.zip", [menu, ("../escape", b"x")])
    archive("absolute.zip", [menu, ("/etc/escape", b"x")])
    archive("link.zip", [menu, ("lib", b"/etc", 0o120777)])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # the name twice is the point
        archive("twice.zip", [menu, ("a", b"1"), ("a", b"2")])
    archive("own-names.zip", [("tarvelo_game.new", b"x"), menu, ("a.old1", b"y"), ("a", b"z")])
    archive("device.zip", [menu, ("dev", b"", 0o20644)])
    # A central directory that says an entry is far larger, and one that says it is smaller.
    for name, declared in (("larger.zip", 0x7FFFFFFF), ("smaller.zip", 2)):
        path = archive(name, [menu, ("data", b"longer than said")])
        with open(path, "r+b") as f:
            data = bytearray(f.read())
            at = data.rfind(b"PK\x01\x02")
            data[at + 24:at + 28] = declared.to_bytes(4, "little")
            f.seek(0)
            f.write(data)


def write_situations(out):
    os.makedirs(out, exist_ok=True)
    head = "# tarvelo situation: the trains on the route as they stood\nversion=1\nroute=Demo\n"
    texts = {
        "two-trains.situation": head + "\n[train]\nname=Goods\nrole=driven\nfront=3 120.50000000000001 1\n"
        "car=demo\tloco\t1\t0\t7\ncar=demo\twagon\t0\t1\t8\t1,2\n\n[train]\nname=Stand\nrole=standing\n"
        "rear=5 -0 0\ncar=demo\twagon\t0\t0\t0\n",
        "broken.situation": head + "[train]\nfront=x y z\nfront=1 nan 1\ncar=\t\t\t\ncar=a\nrole=ai\n[train\n",
    }
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


def write_console(out):
    os.makedirs(out, exist_ok=True)
    lines = {
        "listings.txt": "help\nstatus\nusers\ntrains\npaths\nconsists a\nsignals s\nroute\ntime\n",
        "changes.txt": "add \"Demo Goods\" A1\nplace 1 A1\nassign 1 nick\nunassign 1\nremove 1\n"
        "junction 3 1\nsignal 4 clear\ntime 12:30:05\npause\nresume\nsay * \"hello there\"\n",
        "players.txt": "kick nobody\nadmit off\nadmit on\nquit\nexit\nunknown\n\"unterminated\n",
    }
    for name, text in lines.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


def main():
    if len(sys.argv) != 3 or sys.argv[1].startswith("-") or sys.argv[2].startswith("-"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2)
    source_root, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    write_pngs(os.path.join(out, "png"))
    write_packs(source_root, out)
    # Network frames of every message kind, from the protocol's independent Python coder.
    tool = os.path.join(source_root, "net", "tests", "tools", "net_codec.py")
    subprocess.run([sys.executable, tool, os.path.join(out, "net")], check=True)
    # Dynamic track as editors lay it: pieces of no length, unused slots, and entries that cannot
    # be laid, in a route's own tsection.dat, its track database and its Dyntrack objects.
    tool = os.path.join(source_root, "tools", "track_check", "tests", "tools", "make_track_routes.py")
    for flag, route in (("--dynamic", "Dyn"), ("--dynamic-bad", "DynBad")):
        subprocess.run([sys.executable, tool, os.path.join(out, "dynamic"), flag, route], check=True)
    write_feeds(os.path.join(out, "update-feeds"))
    write_archives(os.path.join(out, "update-archives"))
    write_situations(os.path.join(out, "situations"))
    write_console(os.path.join(out, "console"))
    texts = {
        "viewer_state.ini": "root=/games/rts\r\nlauncher_tab=network\nmp_port=+30000\nframe_limit=-1.5e3\n"
        "window_mode=borderless\nmods=a; b ;;c\n=empty key\nno equals\nupdate_skip=v0.12.0\r\r\n",
        "tarvelo.ini": "\ufeff[vfs]\r\nfolders = ROUTES, GLOBAL, TRAINS ; comment\r\nhotreload = yes\r\n"
        "reconcileseconds = 60\r\n[Mods]\r\nmoda\r\nmodb.zip\r\n../escape\r\n",
        "tarvelo-pack.ini": "[pack]\nname = seed\npriority = -3\n",
        "cube.s.tarvelo": "TarveloShapeOverride ( 1\n\tPrimState ( 0 Image ( \"a%22b.ace\" ) LightMaterial ( -5 ) )\n"
        "\tPrimState ( 2 LightMaterial ( 3 ) )\n)\n",
    }
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Snapshot files written with the independent coder, the packages in the writer's order.

usage: make_snapshot.py OUT_FOLDER

Writes:
  full.bin    every part of a snapshot: the start, time, junctions, substations, phase voltages,
              section sources, a piece supply, signal heads, train 7 with every extra, train 9
              with a position only, an unknown 0x4634 after the trains, a user, a player, the host
              mark, the pause and the end
  cargo.bin   start, train 7 without extras, then an unknown 0x4634 before its car_cargo, end
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from net_codec import Body, TAG, units_of  # noqa: E402


def package(tag, body=None):
    data = b"" if body is None else bytes(body.data)
    return struct.pack("<HI", tag, 6 + len(data)) + data


def fields(*items):
    b = Body()
    for kind, value in items:
        getattr(b, kind)(value)
    return b


def car(traction, ref, uid, flags, hand=None, value_e=None, rest=b""):
    b = fields(("u16", traction), ("text32", units_of(ref)), ("u32", uid), ("u32", flags),
               ("f32", 52000.0), ("f32", 3.1), ("f32", 16.5), ("f32", 4.5))
    if hand is not None:
        b.f32(hand)
    if value_e is not None:
        b.f32(value_e)
    b.rest(rest)
    return b


def train_add(train, kind, cars):
    b = fields(("u32", train), ("u16", kind), ("u16", 1), ("f32", 33.3333), ("u8", 2), ("u32", 5))
    inner = Body()
    inner.count(len(cars))
    for c in cars:
        inner.package(TAG["couple"], c)  # train_car shares its tag with couple
    b.package(TAG["uncouple"], inner)  # and train_cars with uncouple
    b.f32(1.5), b.f32(-2.0)
    return package(TAG["train_add"], b)


def train_pos(tag, train, node, offset, direction, distances):
    b = fields(("u32", train), ("f32", 12.5), ("f32", 0.25), ("u32", node), ("f32", offset), ("u8", direction))
    b.count(len(distances))
    for d in distances:
        b.package(TAG["car_pos"], fields(("f64", d), ("f32", 12.5), ("f32", 0.0)))
    return package(tag, b)


def player(tag, pid, train, x, y, z, name):
    b = fields(("u32", pid), ("u32", train), ("u32", 0), ("u32", 0x00030002), ("f32", x), ("f32", y),
               ("f32", z), ("u32", 0), ("f32", 0.0), ("f32", 0.0), ("f32", 1.0))
    units = units_of(name)[:16]
    b.rest(struct.pack("<%dH" % len(units), *units) + b"\0" * (32 - 2 * len(units)))
    return package(tag, b)


def full():
    out = package(TAG["login"])
    out += package(TAG["time"], fields(("f32", 45296.4)))
    junctions = Body()
    for node, branch, locked in ((4, 1, 1), (8, 0, 0), (11, 2, 1)):
        junctions.package(TAG["junction"], fields(("u32", node), ("u32", branch), ("u8", locked)))
    out += package(TAG["junctions"], junctions)
    out += package(TAG["substation"], fields(("u32", 1), ("u32", 3), ("f32", 25000.0), ("u32", 7)))
    out += package(TAG["substation"], fields(("u32", 2), ("u32", 2), ("f32", 3000.0), ("u32", 0)))
    phases = fields(("u32", 2), ("u32", 1), ("u16", 2), ("f32", 25000.0), ("f32", 24900.0), ("u32", 2), ("u16", 0))
    out += package(TAG["phase_voltages"], phases)
    out += package(TAG["section_source"], fields(("u32", 5), ("i16", -1)))
    out += package(TAG["section_source"], fields(("u32", 6), ("i16", 2)))
    out += package(TAG["piece_supply"], fields(("u32", 10), ("u32", 2), ("i16", -1), ("u8", 1)))
    signals = Body()
    for item, head, aspect in ((100, 0, 2.9), (101, 1, 2.0), (102, 0, 7.0)):
        signals.package(TAG["signal_head"], fields(("u32", item), ("u16", head), ("f32", aspect), ("f32", 1.0),
                                                   ("f32", 0.0), ("f32", 1.0), ("f32", 0.0)))
    out += package(TAG["signals"], signals)

    out += train_add(7, 1, [car(1, "ВЛ80/ВЛ80.eng", 70, 0x301, 0.5, 1.0, b"\x01\x02"),
                            car(0, "Wagons/box.wag", 71, 2)])
    out += train_pos(TAG["train_pos_forced"], 7, 3, 40.25, 1, [10.0, 30.0])
    out += package(TAG["train_names"], fields(("u32", 7), ("text32", units_of("Скорый")),
                                              ("text32", units_of("notes here"))))
    out += package(TAG["train_stands"], fields(("u32", 7)))
    out += package(TAG["train_assign"], fields(("u32", 7), ("u8", 1), ("u32", 2301), ("u16", 1), ("u16", 1)))
    out += package(TAG["train_brakes"], fields(("u32", 7), ("f32", 5.0), ("f32", 8.0), ("f32", 5.0), ("f32", 0.0)))
    out += package(TAG["car_cargo"], fields(("u32", 7), ("u32", 1), ("f32", 0.75)))
    out += package(TAG["car_cargo"], fields(("u32", 7), ("u32", 0)))
    out += package(TAG["derail"], fields(("u32", 7), ("u32", 1), ("u8", 1)))
    out += package(TAG["helper_assign"], fields(("u32", 7), ("u8", 0), ("u32", 0), ("u16", 2), ("u16", 3)))
    out += package(TAG["route_left"], fields(("u32", 7), ("f32", 1234.5), ("u8", 1)))

    out += train_add(9, 2, [car(2, "Diesel/d1.eng", 90, 0, 0.0)])
    out += train_pos(TAG["train_pos"], 9, 12, 3.5, 0, [8.0])

    out += package(TAG["weather_area"], fields(("u32", 42)))
    out += player(TAG["user"], 1, 7, 0.0, 0.0, 0.0, "Анна")
    out += player(TAG["player_pos"], 2, 9, 100.25, 20.5, -3.75, "Bob")
    out += package(TAG["host_mark"], fields(("u8", 1)))
    out += package(TAG["pause"], fields(("u8", 0)))
    out += package(TAG["snapshot"])
    return out


def cargo():
    out = package(TAG["login"])
    out += train_add(7, 3, [car(0, "Wagons/box.wag", 71, 0)])
    out += package(TAG["weather_area"], fields(("u32", 42)))
    out += package(TAG["car_cargo"], fields(("u32", 7), ("u32", 1)))
    out += package(TAG["snapshot"])
    return out


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, make in (("full.bin", full), ("cargo.bin", cargo)):
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An independent coder of the network protocol's bodies, written from the layout tables alone.

Writes into the folder given:
  cases.txt   one body per line: kind, the shortest accepted length, body hex, value tokens
  frames.bin  every body of cases.txt wrapped in its package, one after another
  net-frames/ the frames of each kind in a file of its own (seeds of the fuzz target)
  labels.txt  the label of every tag at the top level, then the nested exceptions
  utf.txt     UTF-8 hex and UTF-16 units of texts, both ways

Value tokens: integers in decimal, f32 as "f" and f64 as "d" with their bits in hex, texts as "t"
with their UTF-16 units in hex (dot-separated), raw bytes as "x" and hex, an absent optional as "-".
A list is its count followed by its elements.
"""

import math
import os
import random
import struct
import sys

# The message table: tag, name, in table order.
TABLE = [
    (0x4600, "login"), (0x4500, "console_login"), (0x4501, "console_login_reply"),
    (0x4502, "console_wait_admin"), (0x4503, "console_loading"), (0x4608, "snapshot"),
    (0x4701, "nick_busy"), (0x4702, "not_admitted"), (0x4703, "snapshot_again"),
    (0x4704, "not_a_login"), (0x4705, "bad_version"), (0x4706, "flooding"),
    (0x47FD, "drop_receive"), (0x47FE, "drop_short"), (0x47FF, "drop_bad"),
    (0x4611, "message"), (0x4612, "server_down"), (0x4616, "pause"),
    (0x4643, "server_message"), (0x4630, "host_mark"), (0x462E, "user"),
    (0x462D, "player_pos"), (0x1700, "node_hello"), (0x1701, "node_text"),
    (0x460D, "time"), (0x4609, "junctions"), (0x460A, "junction"),
    (0x4642, "junction_request"), (0x460B, "signals"), (0x460C, "signal_head"),
    (0x4618, "signal_control"), (0x4634, "weather_area"), (0x4635, "weather_values"),
    (0x461D, "object_state"), (0x463F, "object_sound"), (0x464B, "track_object_value"),
    (0x464C, "track_object_byte"), (0x464D, "track_object_word"),
    (0x464E, "track_object_list"), (0x4645, "piece_supply"), (0x4646, "substation"),
    (0x4647, "section_source"), (0x4648, "phase_voltages"), (0x4649, "substation_load"),
    (0x4607, "train_add"), (0x4603, "train_pos"), (0x4604, "car_pos"),
    (0x462F, "train_pos_forced"), (0x4605, "train_info"), (0x4606, "train_stands"),
    (0x4602, "train_remove"), (0x4601, "train_assign"), (0x461E, "helper_assign"),
    (0x4610, "train_id"), (0x4613, "train_brakes"), (0x4508, "train_speed"),
    (0x4619, "route_left"), (0x461A, "train_names"), (0x4641, "train_wake"),
    (0x4636, "derail"), (0x4638, "derailed_car"), (0x4637, "rerail"),
    (0x461C, "car_cargo"), (0x460E, "uncouple"), (0x460F, "couple"),
    (0x461B, "joint_action"), (0x4640, "car_action"), (0x4633, "seat_player"),
    (0x4617, "car_light"), (0x463C, "car_state"), (0x4639, "sound_trigger"),
    (0x463D, "sound_values"), (0x463A, "sound_state"), (0x463B, "sound_stream"),
    (0x4623, "state_request"), (0x461F, "helper_link"), (0x4620, "train_stream"),
    (0x4621, "car_stream"), (0x4628, "engine_stream"), (0x4629, "electric_stream"),
    (0x462A, "diesel_stream"), (0x4622, "cab_control"), (0x4624, "cab_state"),
    (0x4625, "dll_state"), (0x4626, "cab_controls"), (0x4631, "cab_display"),
    (0x463E, "aux_library_state"), (0x4632, "cab_drag"), (0x4504, "console_pause"),
    (0x4505, "train_go"), (0x4506, "train_reverse"), (0x4509, "train_allow_coupling"),
    (0x4507, "train_add_reply"), (0x450A, "event_line"), (0x450B, "route_segment"),
    (0x450C, "route_segment_reply"), (0x450D, "route_segment_cancel"),
    (0x450E, "route_segment_state"), (0x4614, "situation_user"), (0x4615, "situation_route"),
    (0x45F0, "console_command"), (0x45F1, "console_reply"), (0x45F2, "console_state"),
    (0x45F3, "console_place"),
]
NESTED = [(0x4607, 0x460E, "train_cars"), (0x460E, 0x460F, "train_car")]
TAG = {name: tag for tag, name in TABLE}


def tag_name(tag, parent=0):
    for p, t, name in NESTED:
        if p == parent and t == tag:
            return name
    for t, name in TABLE:
        if t == tag:
            return name
    return ""


def label(tag):
    name = tag_name(tag)
    return "0x%04X" % tag + (" " + name if name else "")


class Body:
    """Bytes and the tokens that describe the values written."""

    def __init__(self):
        self.data = bytearray()
        self.tokens = []

    def raw(self, fmt, value):
        self.data += struct.pack("<" + fmt, value)

    def u8(self, v):
        self.raw("B", v)
        self.tokens.append(str(v))

    def u16(self, v):
        self.raw("H", v)
        self.tokens.append(str(v))

    def i16(self, v):
        self.raw("h", v)
        self.tokens.append(str(v))

    def u32(self, v):
        self.raw("I", v)
        self.tokens.append(str(v))

    def boolean(self, v):
        self.u8(1 if v else 0)

    def f32(self, v):
        self.raw("f", v)
        self.tokens.append("f%08x" % struct.unpack("<I", struct.pack("<f", v))[0])

    def f64(self, v):
        self.raw("d", v)
        self.tokens.append("d%016x" % struct.unpack("<Q", struct.pack("<d", v))[0])

    def text32(self, units):
        self.raw("I", len(units))
        for u in units:
            self.raw("H", u)
        if units:
            self.raw("H", 0)
        self.tokens.append(text_token(units))

    def count(self, n):
        self.raw("I", n)
        self.tokens.append(str(n))

    def absent(self):
        self.tokens.append("-")

    def rest(self, raw):
        self.data += raw
        self.tokens.append("x" + raw.hex())

    def package(self, tag, inner):
        """Nests another body; its tokens join ours."""
        self.data += struct.pack("<HI", tag, 6 + len(inner.data)) + inner.data
        self.tokens += inner.tokens

    def const(self, fmt, v):
        """A field written with a constant; no token, as decoders do not keep it."""
        self.raw(fmt, v)


def text_token(units):
    return "t" + ".".join("%04x" % u for u in units)


def units_of(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return list(struct.unpack("<%dH" % (len(data) // 2), data))


def f32_round(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


class Values:
    """Edge values and seeded random ones."""

    TEXTS = ["", "a", "ab", "Поезд №5", "Вагон/ВЛ80с.eng", "Ёлка ёж", "emoji \U0001F600 pair", "x" * 40]
    FLOATS = [0.0, -0.0, 1.0, -1.5, 3.4028234663852886e38, 1.401298464324817e-45, math.inf, -math.inf]

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.edge = 0

    def u(self, bits):
        pick = self.rng.random()
        if pick < 0.2:
            return 0
        if pick < 0.35:
            return (1 << bits) - 1
        return self.rng.getrandbits(bits)

    def i16(self):
        return self.rng.choice([-1, -32768, 32767, 0, self.rng.randint(-32768, 32767)])

    def f(self):
        if self.rng.random() < 0.4:
            return self.rng.choice(self.FLOATS)
        return f32_round(self.rng.uniform(-1e6, 1e6))

    def d(self):
        if self.rng.random() < 0.3:
            return self.rng.choice([0.0, -0.0, 1e300, -5e-324, math.inf])
        return self.rng.uniform(-1e9, 1e9)

    def b(self):
        return self.rng.random() < 0.5

    def text(self):
        return units_of(self.rng.choice(self.TEXTS))

    def n(self, most):
        return self.rng.randint(0, most)


# Each writer takes a Values source and returns (body, shortest accepted length).

def w_train_car(v):
    b = Body()
    b.u16(v.rng.choice([0, 1, 2, v.u(16)]))
    b.text32(v.text())
    b.u32(v.u(32))
    b.u32(v.rng.choice([0, 1, 2, 3, 0x100, 0x200, 0x301]))
    for _ in range(4):
        b.f32(v.f())
    shape = v.rng.randint(0, 4)
    # The optional values are told apart by the bytes that remain, so a raw rest that could be
    # read as one of them only follows both.
    if shape == 0:
        b.absent(), b.absent(), b.rest(b"")
    elif shape == 1:
        b.absent(), b.absent(), b.rest(bytes(v.rng.getrandbits(8) for _ in range(v.rng.randint(1, 3))))
    elif shape == 2:
        b.f32(v.f()), b.absent(), b.rest(bytes(v.rng.getrandbits(8) for _ in range(v.rng.randint(0, 3))))
    else:
        b.f32(v.f()), b.f32(v.f()), b.rest(bytes(v.rng.getrandbits(8) for _ in range(v.rng.randint(0, 9))))
    return b


def w_train_add(v):
    b = Body()
    b.u32(v.u(32))
    b.u16(v.rng.choice([0, 1, 2, 3]))
    b.u16(v.rng.choice([0, 1, 2, v.u(16)]))
    b.f32(v.f())
    b.u8(v.rng.choice([0, 1, 2]))
    b.u32(v.u(32))
    cars = Body()
    n = v.n(4)
    cars.count(n)
    for _ in range(n):
        cars.package(0x460F, w_train_car(v))
    b.package(0x460E, cars)
    b.f32(v.f())
    b.f32(v.f())
    return b, len(b.data)


def w_train_pos(v):
    b = Body()
    b.u32(v.u(32)), b.f32(v.f()), b.f32(v.f()), b.u32(v.u(32)), b.f32(v.f()), b.u8(v.rng.choice([0, 1]))
    n = v.n(8)
    b.count(n)
    for _ in range(n):
        car = Body()
        car.f64(v.d()), car.f32(v.f()), car.f32(v.f())
        b.package(0x4604, car)
    return b, len(b.data)


def fixed(*fields):
    """A body of plain fields: 'u8', 'u16', 'i16', 'u32', 'bool', 'f32', 'f64', 'text'."""

    def write(v):
        b = Body()
        for field in fields:
            if field == "u8":
                b.u8(v.u(8))
            elif field == "u16":
                b.u16(v.u(16))
            elif field == "i16":
                b.i16(v.i16())
            elif field == "u32":
                b.u32(v.u(32))
            elif field == "bool":
                b.boolean(v.b())
            elif field == "f32":
                b.f32(v.f())
            elif field == "f64":
                b.f64(v.d())
            elif field == "text":
                b.text32(v.text())
            else:
                raise ValueError(field)
        return b, len(b.data)

    return write


def w_message(v):
    b = Body()
    units = v.text()
    while units and units[-1] == 0:
        units.pop()
    b.text32(units)
    return b, 4 + 2 * len(units)


def w_phase_voltages(v):
    b = Body()
    n = v.n(4)
    b.count(n)
    for _ in range(n):
        b.u32(v.u(32))
        m = v.n(3)
        b.raw("H", m)
        b.tokens.append(str(m))
        for _ in range(m):
            b.f32(v.f())
    return b, len(b.data)


def w_console_state(v):
    b = Body()
    b.f32(v.f()), b.boolean(v.b()), b.boolean(v.b())
    n = v.n(3)
    b.count(n)
    for _ in range(n):
        b.u32(v.u(32)), b.text32(v.text()), b.u8(v.u(4)), b.f32(v.f()), b.f32(v.f())
        m = v.n(3)
        b.count(m)
        for _ in range(m):
            b.u32(v.u(32))
    n = v.n(3)
    b.count(n)
    for _ in range(n):
        b.u32(v.u(32)), b.u32(v.u(32)), b.u16(v.rng.choice([0, 1, 2, 3])), b.u16(v.rng.choice([0, 1, 2]))
        b.u8(v.rng.choice([0, 1, 2])), b.u32(v.u(32)), b.u32(v.u(32)), b.f32(v.f()), b.boolean(v.b())
        b.u32(v.u(32)), b.text32(v.text())
    return b, len(b.data)


def w_console_place(v):
    b = Body()
    b.text32(v.text()), b.f32(v.f()), b.u32(v.u(32)), b.text32(v.text()), b.u32(v.u(32))
    b.f64(v.d()), b.boolean(v.b())
    n = v.rng.randint(1, 3)
    b.count(n)
    for _ in range(n):
        b.text32(v.text()), b.text32(v.text())
        engine, flipped, cold = v.b(), v.b(), v.b()
        b.raw("B", int(engine) + 2 * int(flipped) + 4 * int(cold))
        b.tokens += [str(int(engine)), str(int(flipped)), str(int(cold))]
        b.f32(v.rng.choice([-1.0, 0.0, 35.0, v.f()]))
    return b, len(b.data)


def w_car_light(v):
    b = Body()
    b.u32(v.u(32)), b.u32(v.u(32)), b.u32(v.u(32)), b.boolean(v.b())
    b.f32(v.f()), b.u32(v.u(32)), b.f32(v.f()), b.f32(v.f()), b.f32(v.f())
    return b, 13


def w_car_state(v):
    b = Body()
    b.u32(v.u(32)), b.u32(v.u(32)), b.u8(v.rng.choice([0, 1, 2])), b.u32(v.u(32)), b.u32(v.u(32))
    b.u8(v.u(8)), b.u8(v.u(8)), b.boolean(v.b())
    return b, len(b.data)


def w_sound_trigger(v):
    b = Body()
    b.u32(v.u(32)), b.u32(v.u(32)), b.u16(v.rng.choice([3, v.u(16)]))
    b.const("H", 1)
    b.u32(v.u(32))
    b.const("I", 0)
    return b, len(b.data)


def sound_head(v, b):
    b.u32(v.u(32)), b.u32(v.u(32)), b.u16(v.rng.choice([3, v.u(16)]))
    for _ in range(9):
        b.f32(v.f())
    b.f32(1.0)


def w_sound_values(v):
    b = Body()
    sound_head(v, b)
    return b, len(b.data)


def w_sound_state(v):
    b = Body()
    sound_head(v, b)
    n = v.n(3)
    b.count(n)
    for _ in range(n):
        s = Body()
        m = v.n(4)
        state = v.rng.randint(0, m)
        s.const("I", 0)
        s.u32(state)
        s.const("I", 0), s.const("I", 0), s.const("I", 0)
        s.f32(v.f())
        s.const("f", 1.0)
        s.count(m)
        for i in range(m):
            s.u32(1 if i == state - 1 else 0)
        b.package(0x463B, s)
    return b, len(b.data)


def w_state_request(v):
    b = Body()
    b.u32(2), b.u32(v.u(32))
    b.const("I", 0), b.const("I", 0)
    return b, 8


def w_player_pos(v):
    b = Body()
    b.const("I", 0)
    b.u32(v.u(32))
    b.const("I", 0)
    b.i16(v.i16()), b.i16(v.i16()), b.f32(v.f()), b.f32(v.f()), b.f32(v.f())
    for _ in range(4):
        b.const("f", 0.0)
    return b, len(b.data)


def w_derail(v):
    b = Body()
    b.u32(v.u(32))
    n = v.n(5)
    flags = [v.rng.choice([0, 1]) for _ in range(n)]
    b.count(n)
    for f in flags:
        b.u8(f)
    derailed = [i for i, f in enumerate(flags) if f]
    b.tokens.append(str(len(derailed)))
    for i in derailed:
        c = Body()
        hx, hz, x, y, z = (v.f() for _ in range(5))
        v1 = v.rng.choice([0.0, v.f()])
        v2, mass = v.f(), f32_round(v.rng.uniform(0.0, 2e5))
        c.u32(i), c.f32(hx)
        c.const("f", 0.0)
        c.f32(hz)
        c.const("f", 0.0)
        c.f32(x), c.f32(y), c.f32(z), c.f32(v1), c.f32(v2)
        c.const("f", 0.7 * v2)
        c.const("f", 0.0), c.const("f", 0.0)
        c.const("f", mass * 9.81)
        c.tokens.append("f%08x" % struct.unpack("<I", struct.pack("<f", mass))[0])
        c.const("f", 0.0), c.const("f", 0.0)
        c.const("B", 0), c.const("I", 4 if v1 != 0.0 else 0), c.const("B", 0), c.const("B", 0)
        b.package(0x4638, c)
    return b, None  # never decoded


KINDS = {
    "train_add": w_train_add,
    "train_pos": w_train_pos,
    "train_stands": fixed("u32"),
    "train_remove": fixed("u32", "bool"),
    "train_info": fixed("u32", "u16", "u16", "u32", "u8", "u32"),
    "train_assign": fixed("u32", "bool", "u32", "u16", "u16"),
    "train_id": fixed("u32", "u32"),
    "couple": fixed("u32", "u32", "bool", "bool"),
    "uncouple": fixed("u32", "u32", "u32", "bool"),
    "route_left": fixed("u32", "f32", "u8"),
    "train_names": fixed("u32", "text", "text"),
    "train_brakes": fixed("u32", "f32", "f32", "f32", "f32"),
    "derail": w_derail,
    "junction": fixed("u32", "u32", "bool"),
    "signal_head": fixed("u32", "u16", "f32", "f32", "f32", "f32", "f32"),
    "time": fixed("f32"),
    "pause": fixed("bool"),
    "message": w_message,
    "piece_supply": fixed("u32", "u32", "i16", "u8"),
    "substation": fixed("u32", "u32", "f32", "u32"),
    "section_source": fixed("u32", "i16"),
    "phase_voltages": w_phase_voltages,
    "substation_load": fixed("u32", "u16", "f32", "f32"),
    "console_command": fixed("text"),
    "console_reply": fixed("text"),
    "console_state": w_console_state,
    "console_place": w_console_place,
    "car_light": w_car_light,
    "car_state": w_car_state,
    "sound_trigger": w_sound_trigger,
    "sound_values": w_sound_values,
    "sound_state": w_sound_state,
    "state_request": w_state_request,
    "player_pos": w_player_pos,
}

def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print("usage: net_codec.py OUT_FOLDER\n\n" + __doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    v = Values(20261217)
    frames = bytearray()
    os.makedirs(os.path.join(out, "net-frames"), exist_ok=True)
    with open(os.path.join(out, "cases.txt"), "w") as f:
        for kind, write in KINDS.items():
            of_kind = bytearray()
            for _ in range(12):
                body, shortest = write(v)
                f.write("%s %s %s %s\n" % (kind, "-" if shortest is None else shortest,
                                           body.data.hex() or "=", " ".join(body.tokens)))
                of_kind += struct.pack("<HI", TAG[kind], 6 + len(body.data)) + body.data
            frames += of_kind
            with open(os.path.join(out, "net-frames", kind + ".bin"), "wb") as k:
                k.write(of_kind)
    with open(os.path.join(out, "frames.bin"), "wb") as f:
        f.write(frames)
    with open(os.path.join(out, "labels.txt"), "w") as f:
        for tag in range(65536):
            f.write(label(tag) + "\n")
        for parent, tag, _ in NESTED:
            f.write("%d %d %s\n" % (parent, tag, tag_name(tag, parent)))
        for tag in (0x460E, 0x460F):
            f.write("%d %d %s\n" % (0, tag, tag_name(tag, 0)))
    with open(os.path.join(out, "utf.txt"), "w") as f:
        for text in Values.TEXTS + ["Щ€\U0010FFFF"]:
            f.write("%s %s\n" % (text.encode("utf-8").hex() or "=", text_token(units_of(text))))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""An encoder and decoder of the DLL host's messages of our own, written from the message tables
with struct alone, so that the C++ codec is checked against something it did not write.

    dllhost_wire.py write DIR   writes the sample messages and the cap cases into DIR
    dllhost_wire.py check DIR   decodes what the C++ codec wrote into DIR and compares it with
                                the samples; exit code 0 when every file matches

The stand-in hosts of the client tests import it for the header and the replies.
"""

import os
import struct
import sys

VIEW_SIZE = 8388608
PAYLOAD_OFFSET = 4096
MAX_PAYLOAD = 0x7FF000
TEXT_OFFSET = 32
TEXT_UNITS = 1024


class Overflow(Exception):
    """A read past the end or a count above its cap."""


class Record:
    """A fixed record: (name, struct code) pairs; codes with a count ('4I') take tuples, 'x' pads."""

    def __init__(self, size, fields):
        self.fields = [(n, c) for n, c in fields if not c.endswith("x")]
        self.fmt = "<" + "".join(c for _, c in fields)
        self.size = size
        assert struct.calcsize(self.fmt) == size, (fields, struct.calcsize(self.fmt))

    def pack(self, values=None):
        values = values or {}
        flat = []
        for name, code in self.fields:
            v = values.get(name, self.zero(code))
            if code[:-1].isdigit() and code[-1] != "s":
                flat.extend(v)
            else:
                flat.append(v)
        return struct.pack(self.fmt, *flat)

    def unpack(self, data):
        flat = list(struct.unpack(self.fmt, data))
        out = {}
        for name, code in self.fields:
            if code[:-1].isdigit() and code[-1] != "s":
                n = int(code[:-1])
                out[name] = tuple(flat[:n])
                del flat[:n]
            else:
                out[name] = flat.pop(0)
        return out

    def zero(self, code):
        if code.endswith("s"):
            return bytes(int(code[:-1]))
        if code[:-1].isdigit():
            return (0,) * int(code[:-1])
        return 0

    def full(self, values=None):
        """The record with every field present (zeros where not given), as a decoder returns it."""
        return self.unpack(self.pack(values))


CAR_STATE = Record(96, [
    ("packed", "I"), ("end_valves", "B"), ("", "3x"), ("mass", "f"), ("speed", "f"),
    ("acceleration", "f"), ("resistance_force", "f"), ("gradient_force", "f"), ("", "4x"),
    ("position", "d"), ("brake_force", "f"), ("brake_cylinder", "f"), ("independent_cylinder", "f"),
    ("auxiliary_reservoir", "f"), ("working_chamber", "f"), ("brake_pipe", "f"),
    ("second_brake_pipe", "f"), ("handbrake", "f"), ("main_reservoir", "f"), ("line_voltage", "f"),
    ("line_frequency", "f"), ("pantograph_current", "f"), ("current_cut_off", "B"), ("", "7x")])
UNIT_OUTPUT_BLOCK = Record(92, [
    ("engine_28", "I"), ("force", "f"), ("counter_step", "f"), ("independent_target", "f"),
    ("pipe_rate", "f"), ("engine_60", "I"), ("reservoir_rate", "f"), ("extra_value", "f"),
    ("percent_value", "f"), ("engine_76", "I"), ("shared_value", "f"), ("equalising_pressure", "f"),
    ("flags", "H"), ("engine_106", "H"), ("sanding", "H"), ("", "2x"), ("release", "I"),
    ("engine_128", "I"), ("engine_132", "I"), ("engine_136", "I"), ("electric_208", "B"),
    ("electric_209", "B"), ("", "2x"), ("power", "f"), ("diesel_208", "B"), ("", "3x"),
    ("diesel_212", "I"), ("diesel_216", "I")])
CONTROL_RECORD = Record(20, [("settled", "i"), ("commanded", "i"), ("switch_64", "I"),
                             ("flags", "I"), ("position", "f")])
DISPLAY_RECORD = Record(28, [("value", "f"), ("display_44", "I"), ("display_92", "i"),
                             ("display_72", "16s")])
UNIT_BLOCK = Record(32, [("values", "8I")])
DLL_INFO = Record(88, [("slots", "22I")])
SIGNAL_RECORD = Record(32, [("distance", "f"), ("states", "4I"), ("kinds", "I"), ("value", "f"),
                            ("signal_unit", "i")])
BLOCK_UPDATE = Record(40, [("unit", "I"), ("source", "h"), ("", "2x"), ("on", "16s"),
                           ("known", "16s")])
ITEM_AHEAD = Record(16, [("distance", "f"), ("value", "f"), ("kind", "H"), ("", "2x"), ("item", "I")])
UNIT_BRAKE_STATE = Record(24, [("brake_pipe", "f"), ("second_brake_pipe", "f"),
                               ("brake_cylinder", "f"), ("auxiliary_reservoir", "f"),
                               ("working_chamber", "f"), ("main_reservoir", "f")])
SCREEN_ELEMENT = Record(40, [("clssub_164", "I"), ("clssub_136", "I"), ("clssub_140", "16s"),
                             ("clssub_28", "16s")])
DOOR_RECORD = Record(8, [("state", "i"), ("commanded", "i")])
DIESEL_PART = Record(20, [("bytes", "20s")])
LIGHT_SETTINGS = Record(36, [("type", "I"), ("colour", "I"), ("radius", "f"), ("fade_in", "f"),
                             ("fade_out", "f"), ("spot_exponent", "f"), ("position", "3f")])
SCREEN_CONTROL = Record(116, [
    ("kind", "I"), ("flags", "I"), ("initial_state", "i"), ("parent", "i"), ("label_length", "I"),
    ("frame_count", "I"), ("texture_count", "I"), ("blend_mode", "I"), ("sub_colour", "I"),
    ("area", "4f"), ("uv", "4f"), ("kind_value_68", "I"), ("kind_value_72", "I"),
    ("values_range", "4f"), ("sector_shape", "I"), ("sector_granularity", "I"),
    ("animation_time", "f"), ("sub_fade", "2f"), ("range_low", "f")])
SWITCH_QUERY = Record(12, [("unit", "I"), ("control", "I"), ("position", "i")])
SWITCH_COMMAND = Record(16, [("unit", "I"), ("control", "I"), ("value", "f"), ("mode", "I")])


class Writer:
    def __init__(self):
        self.b = bytearray()

    def put(self, code, *values):
        self.b += struct.pack("<" + code, *values)

    def u8(self, v): self.put("B", v)
    def boolean(self, v): self.put("B", 1 if v else 0)
    def u16(self, v): self.put("H", v)
    def i16(self, v): self.put("h", v)
    def u32(self, v): self.put("I", v)
    def i32(self, v): self.put("i", v)
    def f32(self, v): self.put("f", v)
    def f64(self, v): self.put("d", v)

    def wstr(self, text):
        units = text.encode("utf-16-le")
        self.u32(len(units) // 2)
        self.b += units

    def items(self, items, write_item):
        self.u32(len(items))
        for item in items:
            write_item(self, item)

    def u16list(self, values):
        self.u32(len(values))
        self.put("%dH" % len(values), *values)

    def u32list(self, values):
        self.u32(len(values))
        self.put("%dI" % len(values), *values)

    def raw(self, record, values):
        self.b += record.pack(values)

    def rawlist(self, record, values):
        self.u32(len(values))
        for v in values:
            self.b += record.pack(v)


class Reader:
    def __init__(self, data):
        self.d = bytes(data)
        self.p = 0

    def get(self, code):
        n = struct.calcsize("<" + code)
        if self.p + n > len(self.d):
            raise Overflow(code)
        v = struct.unpack_from("<" + code, self.d, self.p)
        self.p += n
        return v

    def u8(self): return self.get("B")[0]
    def boolean(self): return self.u8() != 0
    def u16(self): return self.get("H")[0]
    def i16(self): return self.get("h")[0]
    def u32(self): return self.get("I")[0]
    def i32(self): return self.get("i")[0]
    def f32(self): return self.get("f")[0]
    def f64(self): return self.get("d")[0]

    def wstr(self):
        n = self.u32()
        if n * 2 > len(self.d) - self.p:
            raise Overflow("wstr")
        text = self.d[self.p:self.p + 2 * n].decode("utf-16-le", "surrogatepass")
        self.p += 2 * n
        return text

    def count(self, cap):
        n = self.u32()
        if n > cap:
            raise Overflow("count %d above %d" % (n, cap))
        return n

    def items(self, cap, read_item):
        return [read_item(self) for _ in range(self.count(cap))]

    def u16list(self, cap):
        n = self.count(cap)
        return list(self.get("%dH" % n))

    def u32list(self, cap):
        n = self.count(cap)
        return list(self.get("%dI" % n))

    def raw(self, record):
        if self.p + record.size > len(self.d):
            raise Overflow("raw")
        v = record.unpack(self.d[self.p:self.p + record.size])
        self.p += record.size
        return v

    def rawlist(self, record, cap):
        return [self.raw(record) for _ in range(self.count(cap))]


# --- unit settings and sound sets ------------------------------------------------------------

def write_parameter(w, p):
    w.wstr(p["name"]); w.f32(p["value"]); w.wstr(p["text"])


def read_parameter(r):
    return {"name": r.wstr(), "value": r.f32(), "text": r.wstr()}


def write_aux_library(w, a):
    w.wstr(a["name"]); w.wstr(a["module_path"]); w.u32(a["variable_stack"])
    w.items(a["parameters"], write_parameter)
    w.items(a["calls"], lambda w, c: (w.u16(c["code"]), w.u16(c["flags"])))
    w.boolean(a["has_sound"]); w.i32(a["sound"])


def read_aux_library(r):
    return {"name": r.wstr(), "module_path": r.wstr(), "variable_stack": r.u32(),
            "parameters": r.items(100000, read_parameter),
            "calls": r.items(100000, lambda r: {"code": r.u16(), "flags": r.u16()}),
            "has_sound": r.boolean(), "sound": r.i32()}


def write_cab_switch(w, s):
    w.u32(s["id"]); w.u32(s["state_count"]); w.u32(s["initial_state"]); w.u32(s["flags"])
    w.f32(s["animation_time"])
    for key, modifiers in s["keys"]:
        w.u8(key); w.u8(modifiers)
    w.wstr(s["name"]); w.u32(s["fixed_state"]); w.f32(s["first_precision"])
    w.f32(s["second_precision"]); w.i16(s["parent"])
    w.items(s["shortcut_states"], Writer.u32list)


def read_cab_switch(r):
    s = {"id": r.u32(), "state_count": r.u32(), "initial_state": r.u32(), "flags": r.u32(),
         "animation_time": r.f32()}
    s["keys"] = [(r.u8(), r.u8()) for _ in range(2)]
    s.update({"name": r.wstr(), "fixed_state": r.u32(), "first_precision": r.f32(),
              "second_precision": r.f32(), "parent": r.i16()})
    s["shortcut_states"] = r.items(64, lambda r: r.u32list(1024))
    return s


def write_cab_display(w, d):
    w.u32(d["id"]); w.put("4f", *d["values_range"]); w.f32(d["granularity"]); w.u32(d["flags"])
    w.u32(0); w.wstr(d["name"]); w.u32(d["initial_state"]); w.boolean(d["has_corners"])
    w.put("9f", *d["corners"]); w.i32(d["reference_screen"])
    w.rawlist(SCREEN_CONTROL, d["controls"])


def read_cab_display(r):
    d = {"id": r.u32(), "values_range": r.get("4f"), "granularity": r.f32(), "flags": r.u32()}
    assert r.u32() == 0
    d.update({"name": r.wstr(), "initial_state": r.u32(), "has_corners": r.boolean(),
              "corners": r.get("9f"), "reference_screen": r.i32(),
              "controls": r.rawlist(SCREEN_CONTROL, 4096)})
    return d


def write_cab(w, c):
    w.boolean(c["parsed"])
    w.items(c["switches"], write_cab_switch)
    w.items(c["displays"], write_cab_display)
    for k in ("light_source_count", "texture_change_count", "interior_door_count",
              "signal_light_count", "signal_aspect_count"):
        w.u32(c[k])
    w.boolean(c["signalisation_scripted"])
    w.items(c["animations"], Writer.wstr)
    w.u32(c["switches_number"]); w.u32(c["displays_number"])
    w.u32list(c["light_source_ids"]); w.u32list(c["texture_change_ids"])
    w.u32list(c["texture_change_values"])
    w.items(c["interior_doors"], Writer.wstr)
    w.u32list(c["interior_door_ids"])


def read_cab(r):
    c = {"parsed": r.boolean(), "switches": r.items(100000, read_cab_switch),
         "displays": r.items(100000, read_cab_display)}
    for k in ("light_source_count", "texture_change_count", "interior_door_count",
              "signal_light_count", "signal_aspect_count"):
        c[k] = r.u32()
    c["signalisation_scripted"] = r.boolean()
    c["animations"] = r.items(100000, Reader.wstr)
    c["switches_number"] = r.u32(); c["displays_number"] = r.u32()
    c["light_source_ids"] = r.u32list(4096); c["texture_change_ids"] = r.u32list(4096)
    c["texture_change_values"] = r.u32list(4096)
    c["interior_doors"] = r.items(100000, Reader.wstr)
    c["interior_door_ids"] = r.u32list(4096)
    return c


def write_unit_settings(w, u):
    w.u8(u["engine_kind"]); w.u32(u["car_uid"]); w.u32(u["car_id"]); w.f32(u["mass"])
    w.u32(u["light_count"]); w.u32(u["exterior_door_count"])
    w.items(u["exterior_animations"], Writer.wstr)
    w.u32list(u["exterior_door_times"]); w.u32list(u["exterior_door_ids"])
    w.rawlist(LIGHT_SETTINGS, u["lights"])
    w.wstr(u["wagon_name"]); w.wstr(u["locomotive_series"]); w.wstr(u["dll_path"])
    for k in ("library_number", "variable_stack", "engine_count", "axle_count"):
        w.u32(u[k])
    w.items(u["engine_parameters"], write_parameter)
    w.items(u["aux_libraries"], write_aux_library)
    write_cab(w, u["cab"])
    w.i32(u["exterior_sound"]); w.i32(u["cab_sound"])


def read_unit_settings(r):
    u = {"engine_kind": r.u8(), "car_uid": r.u32(), "car_id": r.u32(), "mass": r.f32(),
         "light_count": r.u32(), "exterior_door_count": r.u32(),
         "exterior_animations": r.items(100000, Reader.wstr),
         "exterior_door_times": r.u32list(4096), "exterior_door_ids": r.u32list(4096),
         "lights": r.rawlist(LIGHT_SETTINGS, 16384),
         "wagon_name": r.wstr(), "locomotive_series": r.wstr(), "dll_path": r.wstr()}
    for k in ("library_number", "variable_stack", "engine_count", "axle_count"):
        u[k] = r.u32()
    u["engine_parameters"] = r.items(100000, read_parameter)
    u["aux_libraries"] = r.items(100000, read_aux_library)
    u["cab"] = read_cab(r)
    u["exterior_sound"] = r.i32(); u["cab_sound"] = r.i32()
    return u


def write_named_block(w, b):
    w.items(b["trigger_names"], Writer.wstr)
    w.u16list(b["trigger_numbers"])
    w.items(b["trigger_groups"], Writer.u16list)


def read_named_block(r):
    return {"trigger_names": r.items(200000, Reader.wstr), "trigger_numbers": r.u16list(200000),
            "trigger_groups": r.items(4096, lambda r: r.u16list(4096))}


# --- requests ----------------------------------------------------------------------------------

def write_load_request(w, q):
    w.wstr(q["dll_folder"]); w.u8(q["train_kind"])
    w.items(q["units"], write_unit_settings)
    w.items(q["named_blocks"], write_named_block)


def read_load_request(r):
    return {"dll_folder": r.wstr(), "train_kind": r.u8(),
            "units": r.items(2000, read_unit_settings),
            "named_blocks": r.items(4096, read_named_block)}


def write_enter_request(w, q):
    w.u32(q["unit"]); w.boolean(q["flag"]); w.rawlist(CAR_STATE, q["cars"]); w.i32(q["value"])


def read_enter_request(r):
    return {"unit": r.u32(), "flag": r.boolean(), "cars": r.rawlist(CAR_STATE, 2000),
            "value": r.i32()}


def write_signal_unit(w, s):
    w.u32(s["index"]); w.u16(s["tile_x"]); w.u16(s["tile_z"])
    w.f32(s["x"]); w.f32(s["y"]); w.f32(s["z"]); w.wstr(s["name"])


def read_signal_unit(r):
    return {"index": r.u32(), "tile_x": r.u16(), "tile_z": r.u16(), "x": r.f32(), "y": r.f32(),
            "z": r.f32(), "name": r.wstr()}


TRACK_ITEM_FIXED = Record(80, [
    ("id", "I"), ("kind", "I"), ("s_data_number", "f"), ("s_data_integer", "I"), ("p_x", "f"),
    ("p_z", "f"), ("p_tile_x", "H"), ("p_tile_z", "H"), ("r_x", "f"), ("r_y", "f"), ("r_z", "f"),
    ("r_tile_x", "H"), ("r_tile_z", "H"), ("kind_values", "9I")])


def write_track_item(w, t):
    w.raw(TRACK_ITEM_FIXED, t); w.wstr(t["name"]); w.wstr(t["station"])


def read_track_item(r):
    t = r.raw(TRACK_ITEM_FIXED)
    t["name"] = r.wstr(); t["station"] = r.wstr()
    return t


def write_frame_state(w, f):
    w.f64(f["time_of_day"]); w.f32(f["step"]); w.f32(f["world_value"]); w.u8(f["night"])
    w.u8(f["direction"]); w.rawlist(CAR_STATE, f["cars"]); w.put("9f", *f["speed_limits"])
    for signals in f["signals"]:
        w.rawlist(SIGNAL_RECORD, signals)
    w.f32(f["next_limit"]); w.f32(f["next_limit_distance"])
    w.items(f["signal_units"], write_signal_unit)
    w.rawlist(BLOCK_UPDATE, f["block_updates"])
    w.items(f["track_items"], write_track_item)
    w.rawlist(ITEM_AHEAD, f["items_ahead"])
    w.f32(f["look_ahead"]); w.i32(f["control_holder"])


def read_frame_state(r):
    f = {"time_of_day": r.f64(), "step": r.f32(), "world_value": r.f32(), "night": r.u8(),
         "direction": r.u8(), "cars": r.rawlist(CAR_STATE, 2000), "speed_limits": r.get("9f"),
         "signals": [r.rawlist(SIGNAL_RECORD, 64) for _ in range(4)],
         "next_limit": r.f32(), "next_limit_distance": r.f32(),
         "signal_units": r.items(100000, read_signal_unit),
         "block_updates": r.rawlist(BLOCK_UPDATE, 4096),
         "track_items": r.items(200000, read_track_item),
         "items_ahead": r.rawlist(ITEM_AHEAD, 200000)}
    f["look_ahead"] = r.f32(); f["control_holder"] = r.i32()
    return f


def write_layout_request(w, q):
    w.items(q["named_blocks"], write_named_block)

    def write_train(w, t):
        w.u8(t["kind"])
        w.items(t["units"], lambda w, u: (w.i32(u["source"]), write_unit_settings(w, u["settings"])))
    w.items(q["trains"], write_train)
    w.boolean(q["moving"]); w.rawlist(CAR_STATE, q["cars"])


def read_layout_request(r):
    blocks = r.items(4096, read_named_block)
    trains = r.items(256, lambda r: {"kind": r.u8(), "units": r.items(
        2000, lambda r: {"source": r.i32(), "settings": read_unit_settings(r)})})
    return {"named_blocks": blocks, "trains": trains, "moving": r.boolean(),
            "cars": r.rawlist(CAR_STATE, 2000)}


# --- replies -----------------------------------------------------------------------------------

def hello_reply(sizes=(96, 92, 20, 28, 32, 12), version=10, last=None):
    return struct.pack("<8I", version, *sizes, os.getpid() if last is None else last)


def write_load_reply(w, dlls):
    w.items(dlls, lambda w, d: (w.wstr(d["name"]), w.i32(d["status"]), w.raw(DLL_INFO, d["info"])))


# The unit's first byte: 0 not initialised, 1 initialised and running, 2 its main DLL switched off.
# A reader takes any other non-zero byte as 1.
DLL_OFF = 2


def write_unit_output(w, u):
    w.u8(DLL_OFF if u.get("dll_off") else 1 if u["dll_ready"] else 0)
    w.raw(UNIT_OUTPUT_BLOCK, u["block"]); w.u8(u["loco_13"])
    w.u8(u["loco_14"]); w.u32(u["loco_flags"]); w.u16list(u["sound_triggers"])
    w.u16list(u["cab_sound_triggers"]); w.u32list(u["lights"])
    w.items(u["events"], lambda w, e: (w.u16(e["code"]), w.u16(e["argument"]), w.wstr(e["text"])))
    w.rawlist(CONTROL_RECORD, u["controls"]); w.rawlist(DISPLAY_RECORD, u["displays"])
    w.u32list(u["interior_lights"]); w.u16list(u["texture_changes"])
    w.raw(UNIT_BLOCK, u["sound_block"]); w.raw(UNIT_BLOCK, u["cab_sound_block"])
    w.i32(u["cab_value"])
    w.items(u["aux_sounds"], lambda w, a: (w.u16list(a["triggers"]), w.raw(UNIT_BLOCK, a["values"])))

    def write_screen(w, s):
        w.u32(s["display"]); w.rawlist(SCREEN_ELEMENT, s["elements"]); w.items(s["texts"], Writer.wstr)
    w.items(u["screens"], write_screen)
    w.rawlist(DOOR_RECORD, u["doors"]); w.rawlist(DIESEL_PART, u["diesel_parts"])


def read_unit_output(r):
    state = r.u8()
    u = {"dll_ready": state not in (0, DLL_OFF), "dll_off": state == DLL_OFF,
         "block": r.raw(UNIT_OUTPUT_BLOCK), "loco_13": r.u8(),
         "loco_14": r.u8(), "loco_flags": r.u32(), "sound_triggers": r.u16list(100000),
         "cab_sound_triggers": r.u16list(100000), "lights": r.u32list(100000),
         "events": r.items(100000, lambda r: {"code": r.u16(), "argument": r.u16(), "text": r.wstr()}),
         "controls": r.rawlist(CONTROL_RECORD, 100000), "displays": r.rawlist(DISPLAY_RECORD, 100000),
         "interior_lights": r.u32list(100000), "texture_changes": r.u16list(100000),
         "sound_block": r.raw(UNIT_BLOCK), "cab_sound_block": r.raw(UNIT_BLOCK), "cab_value": r.i32(),
         "aux_sounds": r.items(100000, lambda r: {"triggers": r.u16list(100000),
                                                  "values": r.raw(UNIT_BLOCK)}),
         "screens": r.items(256, lambda r: {"display": r.u32(),
                                            "elements": r.rawlist(SCREEN_ELEMENT, 4096),
                                            "texts": r.items(4096, Reader.wstr)})}
    u["doors"] = r.rawlist(DOOR_RECORD, 4096)
    u["diesel_parts"] = r.rawlist(DIESEL_PART, 16)
    return u


def write_outputs(w, o):
    w.items(o["units"], write_unit_output)
    w.i32(o["code6_value"]); w.f32(o["track_item_distance"])
    w.rawlist(UNIT_BRAKE_STATE, o["brake_states"])
    w.u8(o["tape_changed"]); w.u8(o["tape_started"]); w.i32(o["tape_unit"])


def read_outputs(r):
    return {"units": r.items(2000, read_unit_output), "code6_value": r.i32(),
            "track_item_distance": r.f32(), "brake_states": r.rawlist(UNIT_BRAKE_STATE, 2000),
            "tape_changed": r.u8(), "tape_started": r.u8(), "tape_unit": r.i32()}


# --- samples: every field a value of its own, floats exact in 32 bits ---------------------------

def f32_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def default_cab():
    return {"parsed": False, "switches": [], "displays": [], "light_source_count": 0,
            "texture_change_count": 0, "interior_door_count": 0, "signal_light_count": 0,
            "signal_aspect_count": 0, "signalisation_scripted": False, "animations": [],
            "switches_number": 0, "displays_number": 0, "light_source_ids": [],
            "texture_change_ids": [], "texture_change_values": [], "interior_doors": [],
            "interior_door_ids": []}


def default_settings(car_uid=0, car_id=0, mass=0.0):
    return {"engine_kind": 0, "car_uid": car_uid, "car_id": car_id, "mass": mass, "light_count": 0,
            "exterior_door_count": 0, "exterior_animations": [], "exterior_door_times": [],
            "exterior_door_ids": [], "lights": [], "wagon_name": "", "locomotive_series": "",
            "dll_path": "", "library_number": 0, "variable_stack": 0, "engine_count": 0,
            "axle_count": 0, "engine_parameters": [], "aux_libraries": [], "cab": default_cab(),
            "exterior_sound": -1, "cab_sound": -1}


def sample_locomotive():
    u = default_settings(101, 7, 84000.0)
    u.update({
        "engine_kind": 1, "light_count": 1, "exterior_door_count": 2,
        "exterior_animations": ["pantograph1", "wiper"],
        "exterior_door_times": [f32_bits(1.5), f32_bits(2.0)], "exterior_door_ids": [11, 12],
        "lights": [LIGHT_SETTINGS.full({"type": 2, "colour": 0xFFFFEE00, "radius": 0.5,
                                        "fade_in": 0.25, "fade_out": 0.75, "spot_exponent": 64.0,
                                        "position": (1.0, 2.5, -3.0)})],
        "wagon_name": "vl80", "locomotive_series": "ВЛ80", "dll_path": "/dlls/loco.dll",
        "library_number": 3, "variable_stack": 4096, "engine_count": 2, "axle_count": 8,
        "engine_parameters": [{"name": "p1", "value": 0.5, "text": "t1"}],
        "aux_libraries": [{"name": "brakes", "module_path": "/dlls/brakes.dll", "variable_stack": 512,
                           "parameters": [{"name": "br_395id1", "value": 12.0, "text": ""}],
                           "calls": [{"code": 1, "flags": 0x8000}, {"code": 4, "flags": 2}],
                           "has_sound": True, "sound": 1}],
        "exterior_sound": 0, "cab_sound": 1})
    u["cab"].update({
        "parsed": True,
        "switches": [{"id": 5, "state_count": 7, "initial_state": 2, "flags": 0x10,
                      "animation_time": 0.375, "keys": [(ord("A"), 1), (0, 0)], "name": "kran395",
                      "fixed_state": 1, "first_precision": 0.125, "second_precision": 0.25,
                      "parent": -1,
                      "shortcut_states": [[f32_bits(0.0), f32_bits(1.0)], []]}],
        "displays": [{"id": 9, "values_range": (0.0, 150.0, 0.0, 1.0), "granularity": 0.5,
                      "flags": 3, "name": "speed", "initial_state": 0, "has_corners": True,
                      "corners": (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0),
                      "reference_screen": 2,
                      "controls": [SCREEN_CONTROL.full({
                          "kind": 3, "flags": 1, "initial_state": -1, "parent": 4, "label_length": 9,
                          "frame_count": 2, "texture_count": 1, "blend_mode": 5, "sub_colour": 0xFF00FF00,
                          "area": (0.0, 0.0, 64.0, 16.0), "uv": (0.0, 0.0, 1.0, 0.5),
                          "kind_value_68": 0, "kind_value_72": 9, "animation_time": 0.5,
                          "sub_fade": (0.25, 0.75)})]}],
        "light_source_count": 1, "texture_change_count": 2, "interior_door_count": 1,
        "signal_light_count": 3, "signal_aspect_count": 4, "signalisation_scripted": True,
        "animations": ["needle"], "switches_number": 6, "displays_number": 1,
        "light_source_ids": [21], "texture_change_ids": [31, 32], "texture_change_values": [41, 42],
        "interior_doors": ["door_l"], "interior_door_ids": [51]})
    return u


def sample_named_blocks():
    return [{"trigger_names": ["horn", "bell"], "trigger_numbers": [1, 2],
             "trigger_groups": [[1, 2], [3]]},
            {"trigger_names": [], "trigger_numbers": [], "trigger_groups": []}]


def sample_load_request():
    return {"dll_folder": "/dlls/é", "train_kind": 1,
            "units": [sample_locomotive(), default_settings(102, 8, 22000.0)],
            "named_blocks": sample_named_blocks()}


def sample_cars():
    return [CAR_STATE.full({"packed": 0x00015501, "end_valves": 3, "mass": 84000.0, "speed": 12.5,
                            "acceleration": -0.25, "resistance_force": 1500.0,
                            "gradient_force": -200.0, "position": 9.5, "brake_force": 4000.0,
                            "brake_cylinder": 1.5, "independent_cylinder": 0.5,
                            "auxiliary_reservoir": 5.0, "working_chamber": 5.25, "brake_pipe": 5.0,
                            "second_brake_pipe": 4.75, "handbrake": 0.0, "main_reservoir": 8.5,
                            "line_voltage": 3000.0, "line_frequency": 0.0,
                            "pantograph_current": 250.0, "current_cut_off": 1}),
            CAR_STATE.full({"packed": 0x0200AA00, "mass": 22000.0, "position": 28.0,
                            "brake_pipe": 4.5, "handbrake": 1.0})]


def sample_frame_state():
    return {
        "time_of_day": 43200.5, "step": 0.0625, "world_value": 20.0, "night": 1, "direction": 1,
        "cars": sample_cars(),
        "speed_limits": (22.0, 16.5, 800.0, -1.0, 11.0, 300.0, -1.0, -1.0, -1.0),
        "signals": [[SIGNAL_RECORD.full({"distance": 0.0, "states": (2, 2, 2, 2), "signal_unit": -1})],
                    [SIGNAL_RECORD.full({"distance": 640.0, "states": (1, 0, 3, 0), "kinds": 5,
                                         "value": 0.5, "signal_unit": 3}),
                     SIGNAL_RECORD.full({"distance": 1900.0, "states": (4, 0, 0, 0), "kinds": 1,
                                         "signal_unit": 4})],
                    [],
                    [SIGNAL_RECORD.full({"distance": 0.5, "kinds": 8, "signal_unit": -1})]],
        "next_limit": 16.5, "next_limit_distance": 1200.0,
        "signal_units": [{"index": 3, "tile_x": 1000, "tile_z": 65535, "x": -12.5, "y": 3.0,
                          "z": 99.25, "name": "SIG-3"}],
        "block_updates": [BLOCK_UPDATE.full({"unit": 0, "source": -2,
                                             "on": bytes(range(16)), "known": bytes([0xFF] * 16)})],
        "track_items": [{**TRACK_ITEM_FIXED.full({
            "id": 77, "kind": 3, "s_data_number": 1.5, "s_data_integer": 9, "p_x": -100.0, "p_z": 50.0,
            "p_tile_x": 1, "p_tile_z": 2, "r_x": -101.0, "r_y": 7.0, "r_z": 51.0, "r_tile_x": 1,
            "r_tile_z": 2, "kind_values": (1, 78, 0, 0, 0, 0, 0, 30, 12)}),
            "name": "Platform A", "station": "Станция"}],
        "items_ahead": [ITEM_AHEAD.full({"distance": 250.0, "value": 1.0, "kind": 3, "item": 77})],
        "look_ahead": 5000.0, "control_holder": 0}


def sample_layout_request():
    return {"named_blocks": sample_named_blocks()[:1],
            "trains": [{"kind": 1, "units": [{"source": 0, "settings": default_settings(101, 7)},
                                             {"source": -1, "settings": sample_locomotive()}]},
                       {"kind": 3, "units": [{"source": -2, "settings": default_settings(102, 8)}]}],
            "moving": True, "cars": sample_cars()}


def default_unit_output():
    return {"dll_ready": False, "dll_off": False, "block": UNIT_OUTPUT_BLOCK.full(), "loco_13": 0,
            "loco_14": 0,
            "loco_flags": 0, "sound_triggers": [], "cab_sound_triggers": [], "lights": [],
            "events": [], "controls": [], "displays": [], "interior_lights": [],
            "texture_changes": [], "sound_block": UNIT_BLOCK.full(),
            "cab_sound_block": UNIT_BLOCK.full(), "cab_value": 8, "aux_sounds": [], "screens": [],
            "doors": [], "diesel_parts": []}


def sample_unit_output():
    u = default_unit_output()
    u.update({
        "dll_ready": True,
        "block": UNIT_OUTPUT_BLOCK.full({"engine_28": 1, "force": 125000.0, "counter_step": 0.5,
                                         "independent_target": -1.0, "pipe_rate": -0.25,
                                         "reservoir_rate": 0.125, "shared_value": 3.5,
                                         "equalising_pressure": 5.0, "flags": 3, "sanding": 1,
                                         "release": 2, "electric_208": 7, "power": -1.0,
                                         "diesel_216": 0xDEADBEEF}),
        "loco_13": 1, "loco_14": 2, "loco_flags": 0x200, "sound_triggers": [3, 7],
        "cab_sound_triggers": [9], "lights": [1, 0],
        "events": [{"code": 14, "argument": 0, "text": "Привет"}, {"code": 3, "argument": 1, "text": ""}],
        "controls": [CONTROL_RECORD.full({"settled": 2, "commanded": 3, "switch_64": 4, "flags": 5,
                                          "position": 2.5})],
        "displays": [DISPLAY_RECORD.full({"value": 72.5, "display_44": 1, "display_92": -2,
                                          "display_72": bytes(range(16, 32))})],
        "interior_lights": [1], "texture_changes": [2, 3],
        "sound_block": UNIT_BLOCK.full({"values": tuple(range(1, 9))}),
        "cab_sound_block": UNIT_BLOCK.full({"values": tuple(range(11, 19))}),
        "cab_value": 4,
        "aux_sounds": [{"triggers": [5], "values": UNIT_BLOCK.full({"values": (9,) * 8})}],
        "screens": [{"display": 2,
                     "elements": [SCREEN_ELEMENT.full({"clssub_164": 1, "clssub_136": 2,
                                                       "clssub_140": bytes(range(16)),
                                                       "clssub_28": bytes(range(100, 116))})],
                     "texts": ["12:30"]}],
        "doors": [DOOR_RECORD.full({"state": 1, "commanded": 0})],
        "diesel_parts": [DIESEL_PART.full({"bytes": bytes([i] * 20)}) for i in range(1, 5)]})
    return u


def switched_off_unit_output():
    u = default_unit_output()
    u.update({"dll_off": True, "sound_triggers": [4]})
    return u


def sample_outputs():
    return {"units": [sample_unit_output(), default_unit_output(), switched_off_unit_output()],
            "code6_value": -5,
            "track_item_distance": 812.5,
            "brake_states": [UNIT_BRAKE_STATE.full({"brake_pipe": 5.0, "second_brake_pipe": 4.75,
                                                    "brake_cylinder": 0.5, "auxiliary_reservoir": 5.0,
                                                    "working_chamber": 4.8125, "main_reservoir": 8.5})],
            "tape_changed": 1, "tape_started": 0, "tape_unit": 3}


def empty_outputs():
    return {"units": [], "code6_value": 0, "track_item_distance": 0.0, "brake_states": [],
            "tape_changed": 0, "tape_started": 0, "tape_unit": -1}


# --- the cap cases: each list one at its cap and one above it, every byte present ---------------

def cap_cases():
    cases = {}
    for n in (2000, 2001):
        cases["enter_cars_%d" % n] = (write_enter_request, {
            "unit": 0, "flag": False, "cars": [CAR_STATE.full()] * n, "value": 0})
    for n in (16384, 16385):
        u = default_settings(1, 1)
        u["lights"] = [LIGHT_SETTINGS.full()] * n
        cases["load_lights_%d" % n] = (write_load_request, {
            "dll_folder": "", "train_kind": 1, "units": [u], "named_blocks": []})
    for n in (64, 65):
        u = sample_locomotive()
        u["cab"]["switches"][0]["shortcut_states"] = [[f32_bits(1.0)]] * n
        cases["load_shortcuts_%d" % n] = (write_load_request, {
            "dll_folder": "", "train_kind": 1, "units": [u], "named_blocks": []})
    for n in (16, 17):
        u = default_unit_output()
        u["diesel_parts"] = [DIESEL_PART.full()] * n
        o = empty_outputs()
        o["units"] = [u]
        cases["outputs_diesel_%d" % n] = (write_outputs, o)
    return cases


SAMPLES = {
    "load_request": (write_load_request, read_load_request, sample_load_request),
    "frame_state": (write_frame_state, read_frame_state, sample_frame_state),
    "layout_request": (write_layout_request, read_layout_request, sample_layout_request),
    "outputs": (write_outputs, read_outputs, sample_outputs),
}


def encode(write, value):
    w = Writer()
    write(w, value)
    return bytes(w.b)


def main(argv):
    if len(argv) != 3 or argv[1] not in ("write", "check"):
        sys.stderr.write(__doc__)
        return 2
    folder = argv[2]
    if argv[1] == "write":
        os.makedirs(folder, exist_ok=True)
        for name, (write, _, sample) in SAMPLES.items():
            with open(os.path.join(folder, name + ".bin"), "wb") as f:
                f.write(encode(write, sample()))
        for name, (write, value) in cap_cases().items():
            with open(os.path.join(folder, name + ".bin"), "wb") as f:
                f.write(encode(write, value))
        return 0
    failures = 0
    for name, (_, read, sample) in SAMPLES.items():
        with open(os.path.join(folder, name + ".bin"), "rb") as f:
            r = Reader(f.read())
        try:
            decoded = read(r)
        except Overflow as e:
            sys.stderr.write("%s: does not decode (%s)\n" % (name, e))
            failures += 1
            continue
        if decoded != sample() or r.p != len(r.d):
            sys.stderr.write("%s: decodes differently from the sample\n" % name)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""A speed-recorder tape and the brake log beside it, read again from their descriptions.

usage: tape_and_brake_log.py TAPE LOG CARS LOCOMOTIVES MASS ENGINE_CODE SEASON WEATHER FROM_SECONDS

The tape goes through the tape format's own Python reader (simulation/tests/tools/tape_format.py);
the brake log is read here: a UTF-8 file with a byte-order mark, ";"-separated cells without
quoting, every line ended by CR LF, a header before the first row and again whenever the watched
cars change, and each cell in the format of its column. Prints one line and exits 0 when all
holds; else prints what did not and exits 1.
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "simulation", "tests", "tools"))
import tape_format  # noqa: E402

FIXED = ("время;с_начала;событие;скорость_кмч;км;сигнал;до_сигнала_м;воздух;поезда_с_DLL;кран;"
         "кран_состояние;редуктор;КК;блокировка_367;АЛСН_вкл;огонь_АЛСН;вспом_цель;ЭПТ;цель_ЭПТ;УР;"
         "экстренное;вагонов_в_экстренном;ГР;подача_ГР;тяга_кН;тормоз_кН;контроллер;реверс;DLL_УР;"
         "DLL_темп_ТМ;DLL_ЭПТ;DLL_вспом;DLL_системы;ТЦ_мин;ТЦ_макс;рельсы;тележек_в_юзе;"
         "колодки_влажность_ср;колодки_нагрев_макс;тележек_горит").split(";")
PER_CAR = ["_ТМ", "_ЗР", "_РК", "_ТЦ", "_вспом"]


def fixed(n):
    return r"-?\d+" if n == 0 else r"-?\d+\.\d{%d}" % n


INT = r"-?\d+"
UINT = r"\d+"
VALVES = r"I|II|III|IV|VЭ|V|VI|-|\d+"
EVENT = (r"(начало|кран (I|II|III|IV|VЭ|V|VI|\?|\d+)|ЭПТ вкл|ЭПТ выкл|вспом -?\d+\.\d|экстренное|"
         r"экстренное снято|контроллер -?\d+|реверс -?\d+)")
# Per fixed column: its pattern, and whether it may be empty.
COLUMNS = {
    "время": (r"\d\d:\d\d:\d\d", False), "с_начала": (fixed(2), False),
    "событие": ("%s(, %s)*" % (EVENT, EVENT), True), "скорость_кмч": (fixed(2), False),
    "км": (fixed(3), True), "сигнал": (r"[A-Z][A-Z0-9_]*", True), "до_сигнала_м": (fixed(0), True),
    "воздух": (r"реалистичный|RTS", False), "поезда_с_DLL": (r"кран tarvelo|кран DLL|RTS|-", False),
    "кран": (VALVES, False), "кран_состояние": (INT, False), "редуктор": (fixed(1), True),
    "КК": (r"двойная тяга|экстренное|нормальное", True), "блокировка_367": (r"выкл|вкл", True),
    "АЛСН_вкл": (INT, True), "огонь_АЛСН": (UINT, True), "вспом_цель": (fixed(3), True),
    "ЭПТ": (r"[01]", False), "цель_ЭПТ": (fixed(3), True), "УР": (fixed(3), True),
    "экстренное": (r"[01]", False), "вагонов_в_экстренном": (UINT, False), "ГР": (fixed(3), False),
    "подача_ГР": (fixed(4), True), "тяга_кН": (fixed(1), False), "тормоз_кН": (fixed(1), False),
    "контроллер": (INT, False), "реверс": (INT, False), "DLL_УР": (fixed(3), True),
    "DLL_темп_ТМ": (fixed(3), True), "DLL_ЭПТ": (fixed(3), True), "DLL_вспом": (fixed(3), True),
    "DLL_системы": (UINT, True), "ТЦ_мин": (fixed(3), False), "ТЦ_макс": (fixed(3), False),
    "рельсы": (r"RTS|сухие|мокрые|снег|лёд|листва", False), "тележек_в_юзе": (UINT, False),
    "колодки_влажность_ср": (fixed(3), False), "колодки_нагрев_макс": (fixed(1), False),
    "тележек_горит": (UINT, False),
}
DLL_ONLY = ["КК", "блокировка_367", "АЛСН_вкл", "огонь_АЛСН", "DLL_УР", "DLL_темп_ТМ", "DLL_ЭПТ",
            "DLL_вспом", "DLL_системы"]


def fail(text):
    print(text)
    sys.exit(1)


def check_tape(path, cars, locomotives, mass, engine_code, season, weather, start):
    data = open(path, "rb").read()
    if not data.endswith(b"\r\n"):
        fail("tape: does not end with CR LF")
    lines = data[:-2].split(b"\r\n")
    last = start
    for i, line in enumerate(lines):
        text = line.decode("ascii")
        if "\n" in text or "\r" in text or len(text.split("#")) != 47:
            fail("tape line %d: not 47 fields ended by CR LF: %r" % (i + 1, text))
        r = tape_format.parse_line(text)
        if r is None:
            fail("tape line %d does not read: %r" % (i + 1, text))
        got = (r["engine_code"], r["cars"], r["locomotives"], r["mass"], r["season"], r["weather"])
        want = (engine_code, cars, locomotives, mass, season, weather)
        if got != want:
            fail("tape line %d: (code, cars, locomotives, mass, season, weather) %r, expected %r" % (i + 1, got, want))
        if r["time"] < last:
            fail("tape line %d: time %d before %d" % (i + 1, r["time"], last))
        last = r["time"]
    return len(lines)


def check_log(path, cars):
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        fail("brake log: no byte-order mark")
    if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
        fail("brake log: a line does not end with CR LF")
    lines = data[3:-2].decode("utf-8").split("\r\n")
    want_header = FIXED + ["в%d%s" % (k, c) for k in range(1, cars + 1) for c in PER_CAR]
    if len(want_header) != 65 and cars == 5:
        fail("the expected header is wrong")
    if lines[0].split(";") != want_header:
        fail("brake log header %r, expected %r" % (lines[0], ";".join(want_header)))
    header = want_header
    rows = []
    for n, line in enumerate(lines[1:], 2):
        cells = line.split(";")
        if cells[0] == "время":
            header = cells
            continue
        if len(cells) != len(header):
            fail("brake log line %d: %d cells under a header of %d" % (n, len(cells), len(header)))
        row = dict(zip(header, cells))
        for name, value in row.items():
            pattern, may_be_empty = COLUMNS.get(name, (fixed(3), name.endswith("_РК")))
            if value == "" and may_be_empty:
                continue
            if not re.fullmatch(pattern, value):
                fail("brake log line %d: %s = %r is not in its column's format" % (n, name, value))
        if (row["сигнал"] == "") != (row["до_сигнала_м"] == ""):
            fail("brake log line %d: signal %r with distance %r" % (n, row["сигнал"], row["до_сигнала_м"]))
        if (row["кран"] == "-") != (row["кран_состояние"] == "-1"):
            fail("brake log line %d: valve %r in state %r" % (n, row["кран"], row["кран_состояние"]))
        if row["поезда_с_DLL"] == "-" and any(row[c] for c in DLL_ONLY):
            fail("brake log line %d: DLL cells without a DLL" % n)
        if not re.fullmatch(r"10:0\d:\d\d", row["время"]):
            fail("brake log line %d: time %r" % (n, row["время"]))
        rows.append(row)
    if not rows:
        fail("brake log: no rows")
    if rows[0]["событие"] != "начало" or rows[0]["с_начала"] != "0.05":
        fail("brake log: first row %r at %r" % (rows[0]["событие"], rows[0]["с_начала"]))
    # Rows without events fall on the half-second beat, one to each half second.
    beat = [round(float(r["с_начала"]) * 100) for r in rows[1:] if not r["событие"]]
    for a, b in zip(beat, beat[1:]):
        if a % 50 or b - a != 50:
            fail("brake log: periodic rows at %.2f and %.2f" % (a / 100, b / 100))
    for r in rows:
        if round(float(r["с_начала"]) * 100) % 5:
            fail("brake log: a row between steps at %s" % r["с_начала"])
    return len(rows)


def main():
    if len(sys.argv) != 10:
        fail(__doc__)
    tape, log = sys.argv[1], sys.argv[2]
    cars, locomotives = int(sys.argv[3]), int(sys.argv[4])
    mass = float(sys.argv[5])
    engine_code, season, weather, start = (int(v) for v in sys.argv[6:10])
    lines = check_tape(tape, cars, locomotives, mass, engine_code, season, weather, start)
    rows = check_log(log, cars)
    print("tape: %d lines; brake log: %d rows" % (lines, rows))


if __name__ == "__main__":
    main()

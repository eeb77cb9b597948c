#!/ usr / bin / env python3
"""Two players drive their trains on the demo through tarvelo-server: the probe alice has train 1,
the probe bob train 2, and a test client eve in the game, written from the message layouts, keeps
what the server relays with the time it came. Alice and bob drive through their probes' stand-in
for the driver ("speed"), and alice cuts and couples hers.

usage: net_trains_session.py PROGRAM SERVER ROOT WORK

Prints one line per check, "ok <what>" or "bad <what>: <details>".
"""

import os
import re
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_session_kit as kit  # noqa: E402
from net_session_kit import InGame, answer_len, check, start_demo_game, starts_with  # noqa: E402

TRAIN_POS, CAR_POS, TRAIN_STANDS, UNCOUPLE, COUPLE = 0x4603, 0x4604, 0x4606, 0x460E, 0x460F


class Eve(InGame):
    """A player in the game whose packages a thread of their own reads and stamps with their time."""

    def __init__(self, port, answer_len):
        self.stamped = []
        self.lock = threading.Lock()
        super().__init__(port, "eve", answer_len)

    def keep(self, p):
        with self.lock:
            self.stamped.append((time.time(), p[0], p[1]))

    def since(self, start, tags=None):
        with self.lock:
            return [g for g in self.stamped if g[0] >= start and (tags is None or g[1] in tags)]


def train_pos(body):
    """A train_pos body: its id, the rear's speed, node and offset, and per car (distance, speed)."""
    train, speed, motion, node, offset, direction, n = struct.unpack_from("<IffIfBI", body)
    at, cars = 25, []
    for _ in range(n):
        tag, total = struct.unpack_from("<HI", body, at)
        distance, car_speed, car_motion = struct.unpack_from("<dff", body, at + 6)
        cars.append((distance, car_speed, car_motion))
        at += total
    return {"train": train, "speed": speed, "motion": motion, "node": node, "offset": offset, "cars": cars}


def reports(eve, start, train):
    """Eve's positions and standing reports of one train since `start`: (time, "pos" | "stands", pos)."""
    out = []
    for when, tag, body in eve.since(start, (TRAIN_POS, TRAIN_STANDS)):
        if struct.unpack_from("<I", body)[0] != train:
            continue
        out.append((when, "pos", train_pos(body)) if tag == TRAIN_POS else (when, "stands", None))
    return out


def standing(pos):
    return pos["speed"] == 0 and pos["motion"] == 0 and all(c[1] == 0 and c[2] == 0 for c in pos["cars"])


def the_players(got):
    """The reports as the player sent them: the server follows each train_stands with a position of
    its own from what it stored, which is the player's last one again."""
    out = []
    for i, report in enumerate(got):
        if (report[1] == "pos" and i > 0 and got[i - 1][1] == "stands" and len(out) >= 2 and
                (report[2]["node"], report[2]["offset"]) == (out[-2][2]["node"], out[-2][2]["offset"])):
            continue
        out.append(report)
    return out


class Player(kit.Player):
    """A probe asked one request at a time, or several at once; the lines before each answer are kept."""

    def __init__(self, exe, work, nick, address, root):
        super().__init__(exe, work, nick, address, root)
        self.mark = 0

    def is_answer(self, line):
        word = line.split()[0]
        return starts_with(*{"run": ("ran ",)}.get(word, (word + " ", "ok", "error ")))

    def lines_since_mark(self):
        taken = self.probe.out[self.mark:]
        self.mark = len(self.probe.out)
        return taken

    def train(self, id):
        f = self.ask("train %d" % id).split()
        if len(f) < 17:
            return None
        return {"whose": f[2], "cars": int(f[8]), "node": int(f[10]), "rear": float(f[11]), "speed": float(f[16])}


def run_both(players, seconds):
    for p in players:
        p.send("run %g" % seconds)
    for p in players:
        p.reply("run %g" % seconds)


def server_rows(server):
    """The server's own `trains` rows: id to (node, rear offset)."""
    server.type("trains")
    rows, end = {}, time.time() + 5
    while time.time() < end and len(rows) < 2:
        line = server.next_line(max(0.01, end - time.time()))
        if line is None:
            break
        m = re.search(r"(\d+) \u2116\d+ .*node (\d+) at ([-0-9.]+) m", line)
        if m:
            rows[int(m.group(1))] = (int(m.group(2)), float(m.group(3)))
    return rows


def check_commands_taken(server):
    """No console command refused, once the server's lines on their way are read."""
    while server.next_line(0.5) is not None:
        pass
    refused = [line for line in server.out if line.startswith("error: ")]
    check("the server took every command", not refused, " / ".join(refused))


def gaps(times):
    return [round(b - a, 3) for a, b in zip(times, times[1:])]


def main():
    exe, server_exe, root, work = sys.argv[1:5]
    server, address = start_demo_game(server_exe, root)
    if server is None:
        return
    server.wait_for("placed at node")
#Eve takes the world with train 2 and gives it back : she stays in the game without a train.
    eve = Eve(server.port, answer_len(server))
    check("eve is in the game", eve.enter(server, 2) is not None, " / ".join(server.out[-5:]))
    server.type("unassign 2")
    server.wait_for("train 2 is nobody's")

    alice = Player(exe, work, "alice", address, root)
    bob = Player(exe, work, "bob", address, root)
    both = (alice, bob)
    playing = True
    for p, train in ((alice, 1), (bob, 2)):
        plays = p.plays(server, train)
        check(p.nick + " plays", plays, " / ".join(p.probe.out))
        playing = playing and plays
#Without both in the game nothing below can pass.
    if not playing:
        check_commands_taken(server)
        return

#The first reports : a standing position with every car, then a standing report, then quiet.
    start = time.time()
    run_both(both, 0.1)
    run_both(both, 3)
    for id, cars in ((1, 5), (2, 2)):
        got = the_players(reports(eve, start, id))
        kinds = [k for _, k, _ in got]
        check("train %d's first reports" % id, kinds == ["pos", "stands"] and standing(got[0][2]) and
              len(got[0][2]["cars"]) == cars, str([(k, p) for _, k, p in got]))
        if len(got) >= 2:
            check("train %d then stays quiet for 3 s" % id, time.time() - got[1][0] >= 2.9, "%.2f s" % (time.time() - got[1][0]))

#Both drive : alice at 5 m / s for 6 s, bob at 4 m / s.
    check("alice's speed", alice.ask("speed 1 5") == "ok", alice.probe.out[-1])
    check("bob's speed", bob.ask("speed 2 4") == "ok", bob.probe.out[-1])
    check("only our trains take a speed", alice.ask("speed 2 4").startswith("error "), alice.probe.out[-1])
    start = time.time()
    run_both(both, 6)
    moving = the_players(reports(eve, start, 1))
    times = [w for w, k, p in moving if k == "pos"]
    speeds = [p["speed"] for w, k, p in moving if k == "pos"]
#Measured where they arrive, through the server : each gap may be late or early, their mean not .
    spaced = gaps(times)
    check("train 1 reports every 1.5 s", len(times) >= 4 and all(0.9 <= g <= 2.1 for g in spaced) and
          1.3 <= sum(spaced) / len(spaced) <= 1.7 and "stands" not in [k for _, k, _ in moving],
          "gaps %s" % spaced)
    check("at about 5 m/s", speeds and all(abs(v - 5) < 0.5 for v in speeds), str(speeds))
    check("bob's train reports as it moves", any(k == "pos" and abs(p["speed"] - 4) < 0.5
                                                 for _, k, p in reports(eve, start, 2)), str(reports(eve, start, 2)))
    alice.ask("speed 1 0")
    bob.ask("speed 2 0")
    start = time.time()
    run_both(both, 3)
    stop = the_players(reports(eve, start, 1))
    check("the stop: one standing position, one standing report",
          [k for _, k, _ in stop] == ["pos", "stands"] and standing(stop[0][2]), str([(k, p) for _, k, p in stop]))

#Each probe 's copy of the other' s train stands where its owner has it, and so does the server's row.
    ours = {1: alice.train(1), 2: bob.train(2)}
    theirs = {1: bob.train(1), 2: alice.train(2)}
    for id in (1, 2):
        a, b = ours[id], theirs[id]
        check("the copy of train %d stands where its owner has it" % id,
              a and b and a["whose"] == "ours" and b["whose"] == "remote" and a["node"] == b["node"] and
              abs(a["rear"] - b["rear"]) < 1.0, "%s / %s" % (a, b))
    rows = server_rows(server)
    for id in (1, 2):
        a = ours[id]
        check("the server's row of train %d" % id, a and id in rows and rows[id][0] == a["node"] and
              abs(rows[id][1] - a["rear"]) <= 0.2, "%s / %s" % (rows.get(id), a))

#Alice cuts her train; the part is named by the server; then she couples it again.
    start = time.time()
    alice.lines_since_mark()
    bob.lines_since_mark()
    check("uncouple", alice.ask("uncouple 1 3") == "ok", alice.probe.out[-1])
    run_both(both, 1.5)
    said = alice.lines_since_mark()
    check("alice's cut, waiting for its id", "net: our train 1 cut before car 3: the part waits for its id (100000)"
          in said, " / ".join(said))
    check("the part named", "net: our train 100000 is train 3 on the server" in said, " / ".join(said))
    cuts = [b for _, t, b in eve.since(start, (UNCOUPLE,))]
    check("eve's uncouple", cuts == [struct.pack("<IIIB", 1, 3, 3, 0)], str(cuts))
    said = bob.lines_since_mark()
    check("bob's cut", "net: train 1 cut before car 3: the part is train 3 (2 cars)" in said, " / ".join(said))
    front, part = bob.train(1), bob.train(3)
    check("bob shows 3 and 2 cars", front and part and front["cars"] == 3 and part["cars"] == 2, "%s / %s" % (front, part))
    check("a train cannot take itself in", alice.ask("couple 1 1").startswith("error "), alice.probe.out[-1])
    start = time.time()
    check("couple", alice.ask("couple 1 3") == "ok", alice.probe.out[-1])
    run_both(both, 1.5)
    said = alice.lines_since_mark()
    check("alice's couple", "net: our train 1 took train 3 in: 5 cars" in said, " / ".join(said))
    joins = [b for _, t, b in eve.since(start, (COUPLE,))]
    check("eve's couple", joins == [struct.pack("<IIBB", 1, 3, 0, 1)], str(joins))
    whole = bob.train(1)
    check("bob shows 5 cars and no train 3", whole and whole["cars"] == 5 and bob.ask("train 3") == "train 3 none",
          "%s / %s" % (whole, bob.probe.out[-1]))

#The server 's pause stops alice' s reports; they go on after it.
    server.type("pause")
    server.wait_for("paused")
    alice.ask("run 0.5")
    before, here = server_rows(server).get(1), alice.train(1)
    alice.ask("speed 1 3")
    alice.ask("run 3")
    during, moved = server_rows(server).get(1), alice.train(1)
    check("paused, train 1 moves at alice's", here and moved and abs(moved["rear"] - here["rear"]) > 5,
          "%s / %s" % (here, moved))
    check("paused, train 1's row stays", before is not None and during == before, "%s / %s" % (before, during))
    server.type("resume")
    alice.ask("run 2")
    after = server_rows(server).get(1)
    check("running, it changes", after is not None and after != before, "%s / %s" % (before, after))
    alice.ask("speed 1 0")

#The server stops; both probes go on.
    server.type("quit")
    server.proc.wait(timeout=10)
    check_commands_taken(server)
    run_both(both, 1)
    run_both(both, 1)
    for p in both:
        code, out, err = p.probe.finish(b"trains\n")
        check(p.nick + ": the server is gone once", out.count("net: the server is gone") == 1, " / ".join(out[-8:]))
        check(p.nick + " answers on and ends with 0", code == 0 and out[-1].startswith("trains "), err[-500:])


if __name__ == "__main__":
    main()

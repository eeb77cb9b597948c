#!/usr/bin/env python3
"""Two players' trains meet on the demo through tarvelo-server: the probe alice drives the goods
train into the light one that the probe bob holds standing. Afterwards the server's `trains` and
both probes' lists of trains must tell one world, and go on telling it for a minute of game time.

usage: net_meeting_session.py PROGRAM SERVER ROOT WORK SCENARIO

Scenarios:
  couple     at 5 km/h: one train of 7 cars, alice's; a second train placed on the first one's spot
             is refused; then alice leaves while her train is coupled
  collision  at 30 km/h: two trains that stand buffer to buffer
  three      alice and bob drive into a train of nobody's from both sides at once

Prints one line per check, "ok <what>" or "bad <what>: <details>".
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_session_kit as kit  # noqa: E402
from net_session_kit import check, start_server, starts_with  # noqa: E402

WALK = 5 / 3.6
RUN = 30 / 3.6
HOLD = 60  # seconds of game time that the world must keep
NEAR = 0.6  # metres between two copies of one standing train


class Player(kit.Player):
    def is_answer(self, line):
        word = line.split()[0]
        return starts_with(*{"run": ("ran ",), "step": ("stepped ",)}.get(word, (word + " ", "ok", "error ")))

    def world(self):
        """Train id to (whose, cars, rear node, rear offset, front offset, speed); None for a train
        that the client has off its track."""
        f = self.ask("trains").split()
        ids = []
        if len(f) == 5:
            for field in (f[2], f[4]):
                ids += [int(x) for x in field.split(",") if x != "-"]
        out = {}
        for id in sorted(ids):
            t = self.ask("train %d" % id).split()
            out[id] = (t[2], int(t[8]), int(t[10]), float(t[11]), float(t[14]), float(t[16])) if len(t) >= 17 else None
        return out


def server_world(server):
    """The server's `trains`: id to (cars, owner or "", stands, node, rear offset, km/h)."""
    while server.next_line(0.2) is not None:
        pass
    server.type("trains")
    rows, end = {}, time.time() + 5
    while time.time() < end:
        line = server.next_line(0.5 if rows else max(0.01, end - time.time()))
        if line is None:
            break
        m = re.match(r"(\d+) \u2116\d+ \w+, (\d+) cars(, [^,]+)?.*node (\d+) at ([-0-9.]+) m, ([-0-9.]+) km/h", line)
        if m:
            owner = (m.group(3) or "")[2:]
            rows[int(m.group(1))] = (int(m.group(2)), "" if owner == "stands" else owner, ", stands" in line,
                                     int(m.group(4)), float(m.group(5)), float(m.group(6)))
    return rows


def run_all(players, seconds, word="run"):
    for p in players:
        p.send("%s %g" % (word, seconds))
    for p in players:
        p.reply("%s %g" % (word, seconds), 120)


def one_world(what, server, players, expect=None):
    """The server's trains and each probe's: the same ids, car counts and places, every train
    standing, none on another; `expect` (id to cars), when given, is what the server must hold."""
    rows = server_world(server)
    worlds = {p.nick: p.world() for p in players}
    if expect is not None:
        check(what + ": the server's trains", {i: r[0] for i, r in rows.items()} == expect, "%s" % rows)
    check(what + ": every train stands on the server", rows and all(r[2] and r[5] == 0 for r in rows.values()),
          "%s" % rows)
    for nick, world in worlds.items():
        check(what + ": %s has the server's trains" % nick, sorted(world) == sorted(rows) and
              all(world[i] and world[i][1] == rows[i][0] for i in rows), "%s / %s" % (world, rows))
        for i, t in world.items():
            if not t or i not in rows:
                continue
            check(what + ": %s's train %d stands where the server has it" % (nick, i),
                  t[2] == rows[i][3] and abs(t[3] - rows[i][4]) <= NEAR and abs(t[5]) < 0.05,
                  "%s / %s" % (t, rows[i]))
        placed = sorted((t[3], t[4], i) for i, t in world.items() if t)
        apart = all(a[1] <= b[0] + 0.05 for a, b in zip(placed, placed[1:]))
        check(what + ": on %s's track no train stands on another" % nick, apart, "%s" % placed)
    return rows, worlds


def start(server_exe, root, work, exe, places):
    server = start_server(server_exe, root)
    if server is None:
        return None, []
    for consist, offset, way in places:
        server.type('place "%s" 4 %g %s' % (consist, offset, way))
        if server.wait_for("placed at node", 10) is None:
            check("the server places %s" % consist, False, " / ".join(server.out[-5:]))
        server.out.clear()
    address = "127.0.0.1:%d" % server.port
    return server, address


def players_in(server, exe, work, address, root, trains):
    players = []
    for nick, train in trains:
        p = Player(exe, work, nick, address, root)
        check(nick + " plays", p.plays(server, train), " / ".join(p.probe.out[-5:]))
        players.append(p)
    return players


def drive_until(players, done, seconds):
    """Real frames, a second at a time, until done() or the time is up; whether it came."""
    end = time.time() + seconds
    while time.time() < end:
        run_all(players, 1)
        if done():
            return True
    return False


def held(what, server, players, expect):
    """A minute of game time on both probes, then the world again."""
    run_all(players, HOLD, "step")
    run_all(players, 2)
    return one_world(what + ", a minute later", server, players, expect)


def scenario_couple(server, players):
    alice, bob = players
    server.type('place "Demo_Light" 4 200 forward')
    refused = server.wait_for("error: ", 5)
    check("a train placed on another is refused", refused and "occupied by train" in refused, str(refused))
    run_all(players, 1)
    check("alice drives at 5 km/h", alice.ask("speed 2 %g" % WALK) == "ok", alice.tail())
    came = drive_until(players, lambda: alice.saw("net: our train 2 took train 1 in: 7 cars"), 12)
    check("alice's train takes bob's in on the server's answer", came and
          alice.saw("net: our train 2 meets train 1: the server is asked to couple them"), alice.tail())
    alice.ask("speed 2 0")
    run_all(players, 3)
    check("the server joined them", server.wait_for("train 2 took in train 1 (alice)", 1) is not None,
          " / ".join(server.out[-8:]))
    check("bob is told", bob.saw("net: the server takes train 1 away from us") and
          bob.saw("net: train 2 took train 1 in: 7 cars"), bob.tail())
    check("nobody joined a train that the server does not hold",
          not any(p.saw("not in the game") for p in players), alice.tail() + " / " + bob.tail())
    rows, worlds = one_world("coupled", server, players, {2: 7})
    check("alice drives it, bob watches it", rows.get(2, (0, ""))[1] == "alice" and
          (worlds["alice"].get(2) or ("",))[0] == "ours" and (worlds["bob"].get(2) or ("",))[0] == "remote",
          "%s / %s" % (rows, worlds))
    held("coupled", server, players, {2: 7})

    # Alice leaves with her train coupled: it stays one train, standing where she left it.
    alice.probe.finish()
    check("alice left", server.wait_for("user alice left", 10) is not None, " / ".join(server.out[-5:]))
    run_all([bob], 2)
    one_world("alice gone", server, [bob], {2: 7})
    held("alice gone", server, [bob], {2: 7})


def scenario_collision(server, players):
    alice, bob = players
    run_all(players, 1)
    check("alice drives at 30 km/h", alice.ask("speed 2 %g" % RUN) == "ok", alice.tail())
    hit = drive_until(players, lambda: server.wait_for("did not take in train 1", 0.1) is not None, 8)
    check("too fast for a couple: the server keeps two trains",
          hit and "train 2 did not take in train 1: they met at" in (server.wait_for("did not take in", 0.1) or ""),
          " / ".join(server.out[-8:]))
    alice.ask("speed 2 0")
    run_all(players, 3)
    check("nobody joined the trains", not any(p.saw("took train") for p in players), alice.tail() + bob.tail())
    rows, worlds = one_world("collided", server, players, {1: 2, 2: 5})
    held("collided", server, players, {1: 2, 2: 5})


def scenario_three(server, players):
    alice, bob = players
    run_all(players, 1)
    alice.send("speed 2 %g" % WALK)
    bob.send("speed 3 %g" % WALK)
    for p, line in ((alice, "speed 2"), (bob, "speed 3")):
        check(p.nick + " drives at 5 km/h", p.reply(line) == "ok", p.tail())
    drive_until(players, lambda: False, 8)
    for p in players:
        for id in p.world():
            p.ask("speed %d 0" % id)
    run_all(players, 3)
    rows, worlds = one_world("three met", server, players)
    check("no car lost or doubled", sum(r[0] for r in rows.values()) == 9, "%s" % rows)
    check("the server joined some", len(rows) < 3 and server.wait_for("took in train", 0.1) is not None,
          "%s / %s" % (rows, " / ".join(server.out[-8:])))
    held("three met", server, players, {i: r[0] for i, r in rows.items()})


SCENARIOS = {
    # name: (places on node 4 as (consist, front offset, way), players and their trains, steps)
    "couple": ([("Demo_Light", 200, "forward"), ("Demo_Goods", 172, "forward")],
               [("alice", 2), ("bob", 1)], scenario_couple),
    "collision": ([("Demo_Light", 200, "forward"), ("Demo_Goods", 172, "forward")],
                  [("alice", 2), ("bob", 1)], scenario_collision),
    "three": ([("Demo_Light", 200, "forward"), ("Demo_Goods", 172, "forward"), ("Demo_Light", 204, "back")],
              [("alice", 2), ("bob", 3)], scenario_three),
}


def main():
    exe, server_exe, root, work, name = sys.argv[1:6]
    places, trains, steps = SCENARIOS[name]
    server, address = start(server_exe, root, work, exe, places)
    if server is None:
        return
    players = players_in(server, exe, work, address, root, trains)
    if all(p.probe.proc.poll() is None for p in players):
        steps(server, players)
    server.type("quit")
    server.proc.wait(timeout=10)
    for p in players:
        if p.probe.proc.poll() is None:
            code, out, err = p.probe.finish()
            check(p.nick + " ends with 0", code == 0, err[-500:])


if __name__ == "__main__":
    main()

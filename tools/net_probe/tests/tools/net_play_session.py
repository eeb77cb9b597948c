#!/usr/bin/env python3
"""Plays a network game on the demo: tarvelo-server, a test client alice written from the message
layouts, and tarvelo-net-probe as bob, who asks the play client about the game as it runs.

usage: net_play_session.py PROGRAM SERVER ROOT WORK

Prints one line per check, "ok <what>" or "bad <what>: <details>".
"""

import os
import queue
import re
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from net_session_kit import InGame, Player, answer_len, check, start_server, starts_with  # noqa: E402

TRAIN_POS, TRAIN_STANDS, CAR_POS, UNCOUPLE, COUPLE = 0x4603, 0x4606, 0x4604, 0x460E, 0x460F
CAR_LIGHT, CAR_STATE, SOUND_STATE, SOUND_STREAM, STATE_REQUEST = 0x4617, 0x463C, 0x463A, 0x463B, 0x4623


class Alice(InGame):
    """A player whose packages are read by a thread of their own."""

    def __init__(self, port, answer_len):
        super().__init__(port, "alice", answer_len)

    def wait_for(self, tag, body_start=b"", timeout=20):
        end = time.time() + timeout
        while time.time() < end:
            try:
                t, body = self.got.get(timeout=max(0.01, end - time.time()))
            except queue.Empty:
                return False
            if t == tag and body.startswith(body_start):
                return True
        return False


def nested(tag, body):
    return struct.pack("<HI", tag, 6 + len(body)) + body


def train_pos(train, node, offset, direction, speed, entries):
    body = struct.pack("<IffIfBI", train, speed, 0.0, node, offset, direction, len(entries))
    for distance in entries:
        body += nested(CAR_POS, struct.pack("<dff", distance, speed, 0.0))
    return body


class Bob(Player):
    """The probe, asked one request at a time in the session's folder; the lines before each answer
    are kept."""

    def __init__(self, exe, work, address, root):
        super().__init__(exe, work, "bob", address, root, folder=work)

    def is_answer(self, line):
        word = line.split()[0]
        # The client's lines ("net: train 1 ...") hold the prefix too; the answer starts with it.
        return starts_with({"run": "ran ", "drive": "ok", "camera": "ok"}.get(word, word + " "))


def fields(answer):
    return answer.split()


def start_tile(root):
    """The route's start tile, where the probe's camera begins."""
    raw = open(os.path.join(root, "ROUTES", "Demo", "Demo.trk"), "rb").read()
    text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
    m = re.search(r"RouteStart\s*\(\s*(-?\d+)\s+(-?\d+)", text)
    return (int(m.group(1)), int(m.group(2))) if m else (0, 0)


def main():
    exe, server_exe, root, work = sys.argv[1:5]
    server = start_server(server_exe, root)
    if server is None:
        return
    address = "127.0.0.1:%d" % server.port
    alice = Alice(server.port, answer_len(server))
    server.type("add Demo_Goods Demo_Main")
    server.type("place Demo_Light 2 400 forward")
    alice.enter(server, 1)

    bob = Bob(exe, work, address, root)
    check("bob waits", bob.probe.wait_for("status: waiting") is not None, " / ".join(bob.probe.out))
    server.type("assign 2 bob")
    check("bob plays", bob.probe.wait_for("status: playing", 60) is not None, " / ".join(bob.probe.out))
    bob.ask("run 0.1")  # the client's first frame applies the world
    out = " / ".join(bob.probe.out)
    check("train 2 is bob's", bob.saw("is ours: driven here, 2 cars"), out)
    line = next((l for l in bob.probe.out if l.startswith("net: train 1 ") and "kind" in l), "")
    m = re.search(r"5 cars \(DemoLoco.DemoLoco.eng first\), rear at node (\d+) offset ([-0-9.]+) (along|against)",
                  line, re.I)
    check("train 1's line", m is not None, out)
    check("every junction and both trains", bool(re.search(r"net: (\d+) of \1 junctions set, 2 of 2 trains on the "
                                                          r"track", out)), out)
    if not m:
        server.type("quit")
        bob.probe.finish()
        return
    node, offset, direction = int(m.group(1)), float(m.group(2)), 1 if m.group(3) == "against" else 0
    first = fields(bob.ask("train 1"))
    check("train 1 stands where the server has it", len(first) > 9 and first[2] == "remote" and
          abs(float(first[11]) - offset) < 0.5, " ".join(first))
    check("alice is asked for train 1's look", alice.wait_for(STATE_REQUEST, struct.pack("<II", 2, 1)))

    # Alice drives 2 m every 1.5 s, then stands.
    length = float(first[14]) - float(first[11]) if len(first) > 14 else 52.0
    entries = [length - 6.0] + [length - 6.0 - 11.0 * k for k in range(1, 5)]
    last = offset
    for k in range(1, 5):
        last = offset + 2 * k if direction == 0 else offset - 2 * k
        alice.send(TRAIN_POS, train_pos(1, node, last, direction, 1.33, entries))
        bob.ask("run 1.5")
    alice.send(TRAIN_STANDS, struct.pack("<I", 1))
    bob.ask("run 5")
    now = fields(bob.ask("train 1"))
    check("bob's copy follows and stands", len(now) > 16 and abs(float(now[11]) - last) < 1.0 and
          now[16] == "0.000", " ".join(now) + " (last %.3f)" % last)
    received = [l for l in bob.probe.out if l.startswith("net: received:")]
    check("the summary names train_pos", any(re.search(r" train_pos x\d", l) for l in received),
          " / ".join(received) or "no summary")

    # Bob's camera goes two tiles away and back: train 1's look is asked for once more, once.
    tx, tz = start_tile(root)
    alice.drain()
    bob.ask("camera %d %d 0 0 0" % (tx + 2, tz))
    bob.ask("run 2.5")
    asked_far = any(t == STATE_REQUEST and b.startswith(struct.pack("<II", 2, 1)) for t, b in alice.drain())
    bob.ask("camera %d %d 0 0 0" % (tx, tz))
    bob.ask("run 2.5")
    check("alice is asked again once bob is near", not asked_far and
          alice.wait_for(STATE_REQUEST, struct.pack("<II", 2, 1), 5), "asked while far" if asked_far else "")
    bob.ask("run 1.5")
    near = [l for l in bob.probe.out if " is near again (" in l]
    check("near again, once", len(near) == 1 and near[0].startswith("net: train 1 is near again ("),
          " / ".join(near))

    # Her car states, lights and sounds reach bob's copy.
    car_state = struct.pack("<IIBIIBBB", 1, 0, 2, 0, 0, 0, 1, 1)
    alice.send(CAR_STATE, car_state)
    alice.send(CAR_STATE, car_state)
    alice.send(CAR_LIGHT, struct.pack("<IIIB", 1, 1, 2, 1))
    stream = nested(SOUND_STREAM, struct.pack("<5Iff2I", 0, 2, 0, 0, 0, 0.5, 1.0, 1, 1))
    for kind in (2, 3):
        alice.send(SOUND_STATE, struct.pack("<IIH10fI", 1, 2, kind, *([0.25] * 10), 1) + stream)
    bob.ask("run 1")
    check("the pantographs' line once", sum("net: train 1 car 0: pantographs 0x1" in l for l in bob.probe.out) == 1,
          " / ".join(bob.probe.out[-10:]))
    check("the light", bob.ask("car 1 1").endswith("lights 001"), bob.probe.out[-1])
    check("the kind-3 sound state", " values 1 " in bob.ask("car 1 2"), bob.probe.out[-1])
    check("nothing for the engine's sounds", " values 0 " in bob.ask("car 1 0"), bob.probe.out[-1])

    # The cut and the couple.
    alice.send(UNCOUPLE, struct.pack("<IIIB", 1, 3, 100000, 0))
    bob.ask("run 2")
    check("the cut", bob.saw("net: train 1 cut before car 3: the part is train 3 (2 cars)"),
          " / ".join(bob.probe.out[-10:]))
    # The server sends the part's position with the cut; train 1 waits for alice's.
    part = fields(bob.ask("train 3"))
    check("train 1 waits off the track, the part is back with 2 cars",
          bob.ask("train 1") == "train 1 remote off" and part[2:4] == ["remote", "local"] and
          part[7:9] == ["cars", "2"], bob.probe.out[-1] + " / " + " ".join(part))
    ahead = 22.0 if direction == 0 else -22.0
    alice.send(TRAIN_POS, train_pos(1, node, last + ahead, direction, 0.0, [e - 22.0 for e in entries[:3]]))
    alice.send(TRAIN_POS, train_pos(3, node, last, direction, 0.0, entries[3:]))
    bob.ask("run 1")
    front, rear = fields(bob.ask("train 1")), fields(bob.ask("train 3"))
    check("their positions put them back with 3 and 2 cars",
          front[2:4] == ["remote", "local"] and front[7:9] == ["cars", "3"] and
          rear[2:4] == ["remote", "local"] and rear[7:9] == ["cars", "2"], " ".join(front) + " / " + " ".join(rear))
    alice.send(COUPLE, struct.pack("<IIBB", 1, 3, 0, 1))
    bob.ask("run 2")
    check("the couple", bob.saw("net: train 1 took train 3 in: 5 cars"), " / ".join(bob.probe.out[-10:]))
    check("train 3 is gone", bob.ask("train 3") == "train 3 none", bob.probe.out[-1])
    alice.send(TRAIN_POS, train_pos(1, node, last, direction, 0.0, entries))
    bob.ask("run 1")
    whole = fields(bob.ask("train 1"))
    check("train 1 is back with 5 cars", whole[2:4] == ["remote", "local"] and whole[7:9] == ["cars", "5"],
          " ".join(whole))

    # The server's world.
    server.type("pause")
    bob.ask("run 1")
    check("paused", bob.ask("paused") == "paused 1" and bob.saw("net: paused"), bob.probe.out[-1])
    server.type("resume")
    server.type("time 12:30")
    server.type("say bob hello there")
    bob.ask("run 1")
    check("running", bob.ask("paused") == "paused 0" and bob.saw("net: running"), bob.probe.out[-1])
    check("the time, once", bob.ask("time") == "time 45000.000" and bob.ask("time") == "time none",
          " / ".join(bob.probe.out[-3:]))
    check("the message", bob.saw("net: message: ") and bob.saw("hello there"), " / ".join(bob.probe.out[-8:]))
    signals = bob.ask("signals")
    bob.ask("run 0.1")
    heads = re.search(r"net: (\d+) of (\d+) signal heads set", " / ".join(bob.probe.out))
    check("every signal head set", signals.startswith("signals ") and heads is not None and
          heads.group(1) == heads.group(2) and int(heads.group(1)) > 0, signals + " / " + (heads.group(0) if heads else
                                                                               "no heads line"))

    # The server throws a junction; bob's network follows.
    thrown = None
    for j in range(1, 64):
        answer = fields(bob.ask("junction %d" % j))
        if answer[2:3] != ["branch"]:
            continue
        branch = 1 if answer[3] == "0" else 0
        server.type("junction %d %d" % (j, branch))
        said = server.wait_for("junction %d " % j) or ""
        if said.endswith(" set"):
            thrown = (j, branch)
            break
    check("the server throws a junction", thrown is not None)
    if thrown:
        bob.ask("run 1")
        check("the junction reaches bob", bob.ask("junction %d" % thrown[0]) == "junction %d branch %d" % thrown,
              bob.probe.out[-1])

    # Another player's train cannot be driven here.
    remote_unit = next((i for i in range(4) if " remote 1 " in bob.ask("unit %d" % i)), None)
    check("a remote unit", remote_unit is not None, " / ".join(bob.probe.out[-4:]))
    if remote_unit is not None:
        check("drive answers", bob.ask("drive %d" % remote_unit) == "ok", bob.probe.out[-1])

    # Bob's train changes hands, then both trains go.
    server.type("unassign 2")
    bob.ask("run 1")
    check("the driven train is another's", bob.saw("the driven train is another player's now: "),
          " / ".join(bob.probe.out[-8:]))
    check("driven 0", bob.ask("driven") == "driven 0", bob.probe.out[-1])
    server.type("assign 2 bob")
    bob.ask("run 1")
    check("driven again", bob.ask("driven") == "driven 2", bob.probe.out[-1])
    server.type("remove 1")
    bob.ask("run 1")
    check("train 1 deleted", bob.saw("net: train 1 deleted"), " / ".join(bob.probe.out[-8:]))
    server.type("remove 2")
    bob.ask("run 1")
    # The server takes a driven train from its player just before it deletes it: it goes as ours.
    check("our train deleted", bob.saw("net: our train 2 deleted") and
          bob.saw("the driven train is gone: the player is out where he was") and
          not bob.saw("net: train 2 deleted") and bob.probe.out.count("net: the server takes train 2 away "
                                                                       "from us: its DLLs stop where they are") == 1,
          " / ".join(bob.probe.out[-8:]))
    check("no train is left", bob.ask("trains") == "trains ours - remote -", bob.probe.out[-1])

    # The server stops; bob goes on.
    server.type("quit")
    server.proc.wait(timeout=10)
    bob.ask("run 1")
    bob.ask("run 1")
    check("the server is gone once", sum(l == "net: the server is gone" for l in bob.probe.out) == 1,
          " / ".join(bob.probe.out[-8:]))
    code, _, err = bob.probe.finish(b"trains\n")
    check("the probe answers on and ends with 0", code == 0, err[-500:])
    if remote_unit is not None:
        check("the refusal to drive on stderr",
              "drive train %d: another player drives this train\n" % (remote_unit + 1) in err, err[-500:])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A dispatcher's console in a network game on the demo: tarvelo-server with --dispatcher, the
probes alice and bob as players with a train each, and a console probe that asks the server for
its trains, throws a junction, places, routes and removes trains; then the server stops.

usage: net_console_session.py PROGRAM SERVER ROOT WORK [viewer]

With "viewer", PROGRAM is tarvelo_viewer under a display: the dispatcher's console plays in the
window with the map drawn until its capture. Prints one line per check, "ok <what>" or
"bad <what>: <details>".
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_session_kit as kit  # noqa: E402
from net_session_kit import Probe, check, start_demo_game, start_server  # noqa: E402

JUNCTION = 3  # the demo's first junction, clear of both trains


class Player(kit.Player):
    """A probe asked one request at a time; the lines that came before each answer are kept."""

    ANSWERS = {"run": "ran ", "camera": "ok"}

    def __init__(self, exe, work, nick, address, root, console=False):
        super().__init__(exe, work, nick, address, root, ["--mp-console"] if console else [])

    def is_answer(self, line):
        word = line.split()[0]
        prefix = self.ANSWERS.get(word, word + " ")
        # The client's own lines may hold the word too; an answer starts with it.
        return lambda found: found == "ok" or found.startswith(prefix) or found.startswith("error ")

    def log(self):
        count = int(self.ask("log").split()[1])
        return [self.ask("line %d" % i)[len("line %d " % i):] for i in range(count)]

    def log_until(self, good, seconds=10):
        """Frames until the console log satisfies `good`; the log."""
        end = time.time() + seconds
        while True:
            log = self.log()
            if good(log) or time.time() > end:
                return log
            self.ask("run 0.2")


def server_reply(server, command, pattern, count, timeout=10):
    """The lines matching `pattern` that the server prints for a command typed at its console."""
    mark = len(server.out)
    server.type(command)
    end = time.time() + timeout
    while time.time() < end:
        found = [line for line in server.out[mark:] if re.match(pattern, line)]
        if len(found) >= count:
            return found
        server.next_line(0.2)
    return [line for line in server.out[mark:] if re.match(pattern, line)]


def join(player, server, train):
    check(player.nick + " waits", player.probe.wait_for("status: waiting") is not None, player.tail())
    server.type("assign %d %s" % (train, player.nick))
    check(player.nick + " plays", player.probe.wait_for("status: playing", 60) is not None, player.tail())


def read_ppm(path):
    """Width, height and the pixel bytes of a binary PPM; (0, 0, b"") when there is none."""
    if not os.path.exists(path):
        return 0, 0, b""
    data = open(path, "rb").read()
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        return 0, 0, b""
    width, height = int(m.group(1)), int(m.group(2))
    return width, height, data[m.end():m.end() + width * height * 3]


def scenario_viewer(viewer, server_exe, root, work):
    server = start_server(server_exe, root, ["--dispatcher", "chief"])
    if server is None:
        return
    server.type("add Demo_Goods Demo_Main")
    server.wait_for("stands at the start of Demo_Main")
    picture = os.path.join(work, "console.ppm")
    console = Probe(viewer, work, ["--window", "--mp-connect", "127.0.0.1:%d" % server.port, "--mp-nick", "chief",
                                   "--mp-console", "--root", root, "--no-sound", "--capture", picture,
                                   "--capture-at", "8"])
    code, out, err = console.finish()
    server.type("quit")
    server.proc.wait(timeout=10)
    check("the console's window ends with 0", code == 0, "exit %s: %s" % (code, err[-2000:]))
    check("it plays at once", "net: the dispatcher's console; asking for the world" in out and
          "status: playing" in out and "status: waiting" not in out, " / ".join(out[-10:]))
    width, height, pixels = read_ppm(picture)
    count = width * height
    # The map's own colours: its background and the track on it.
    colours = [pixels[i:i + 3] for i in range(0, len(pixels), 3)]
    background = colours.count(b"\xcc\xff\xcc")
    track = colours.count(b"\x1e\x1e\x1e")
    check("the map is drawn", count > 0 and background >= 0.10 * count and track > 0,
          "%dx%d, background %d, track %d" % (width, height, background, track))


def main():
    exe, server_exe, root, work = sys.argv[1:5]
    if sys.argv[5:6] == ["viewer"]:
        scenario_viewer(exe, server_exe, root, work)
        return
    server, address = start_demo_game(server_exe, root, ["--dispatcher", "chief"])
    if server is None:
        return
    server.wait_for("placed at node")
    alice = Player(exe, work, "alice", address, root)
    join(alice, server, 1)
    bob = Player(exe, work, "bob", address, root)
    join(bob, server, 2)

    # A console from this machine: any nick, no train to wait for.
    disp = Player(exe, work, "disp", address, root, console=True)
    check("the console asks for the world",
          disp.probe.wait_for("net: the dispatcher's console; asking for the world") is not None, disp.tail())
    check("the console plays at once", disp.probe.wait_for("status: playing", 60) is not None and
          not disp.saw("status: waiting"), disp.tail())
    disp.ask("run 0.5")
    players = (alice, bob)
    for p in players:
        p.ask("run 0.5")

    # The server's own trains listing comes back into the console's log after the echo.
    before = len(disp.log())
    check("console trains", disp.ask("console trains") == "ok", disp.tail(2))
    listing = server_reply(server, "trains", r"^\d+ №", 2)
    log = disp.log_until(lambda l: len(l) >= before + 1 + len(listing))
    check("the log holds the echo and the server's lines", len(listing) == 2 and
          log[before:before + 3] == ["> trains"] + listing, "%s / %s" % (log[before:], listing))

    # A junction thrown from the console moves at both players.
    branch = alice.ask("junction %d" % JUNCTION).split()
    check("the junction is known", branch[-2:-1] == ["branch"], " ".join(branch))
    target = 1 - int(branch[-1]) if branch[-1] in ("0", "1") else 0
    check("throw", disp.ask("throw %d %d" % (JUNCTION, target)) == "ok", disp.tail(2))
    for p in players:
        p.ask("run 1")
        answer = p.ask("junction %d" % JUNCTION)
        check(p.nick + " sees the junction thrown", answer == "junction %d branch %d" % (JUNCTION, target),
              answer + " | " + " / ".join(disp.log()[-3:]))

    # A signal held and let go: the console text the actions send, and the server's replies.
    check("signal", disp.ask("signal 0 stop") == "ok" and disp.ask("signal 0 auto") == "ok", disp.tail(2))
    log = disp.log_until(lambda l: "signal 0 runs its script" in l)
    sent = [line for line in log if line.startswith("> signal ")]
    replies = [line for line in log if line.startswith("signal 0 ")]
    check("the signal's echoes and replies", sent == ["> signal 0 0", "> signal 0 auto"] and
          replies == ["signal 0 held at STOP", "signal 0 runs its script"], " / ".join(log[-6:]))

    # A placed consist: its echo at the console, a new train at both players, placed.
    check("place", disp.ask("place Demo_Light 4 60 1") == "ok", disp.tail(2))
    log = disp.log_until(lambda l: any(line.startswith("> ") and line.endswith(": 2 cars") for line in l))
    check("the placement's echo", any(line.startswith("> ") and line.endswith(": 2 cars") for line in log),
          " / ".join(log[-4:]))
    placed = None
    for p in players:
        p.ask("run 1")
        line = next((l for l in p.probe.out if l.startswith("net: new train ") and " (" in l), None)
        check(p.nick + " hears of the new train", line is not None, p.tail())
        if line is None:
            continue
        placed = int(line.split()[3])
        answer = p.ask("train %d" % placed)
        check(p.nick + " places it", answer.startswith("train %d remote local " % placed), answer)

    # Train 1 routed from the console, then its route cancelled.
    disp.ask("run 0.5")
    check("route", disp.ask("route 1 2 250") == "ok", disp.tail(2))
    log = disp.log_until(lambda l: any(re.match(r"^> train 1: route \d+ m$", line) for line in l))
    check("the route's echo", any(re.match(r"^> train 1: route \d+ m$", line) for line in log),
          " / ".join(log[-4:]))
    left = disp.ask("routeleft 1").split()
    for _ in range(20):
        if len(left) == 4:
            break
        disp.ask("run 0.2")
        left = disp.ask("routeleft 1").split()
    check("the way left", len(left) == 4 and float(left[2]) > 0, " ".join(left) + " | " + " / ".join(log[-3:]))
    check("cancel", disp.ask("cancel 1") == "ok", disp.tail(2))
    log = disp.log_until(lambda l: "> train 1: route cancelled" in l)
    check("the cancel's echo", "> train 1: route cancelled" in log, " / ".join(log[-4:]))
    left = disp.ask("routeleft 1")
    for _ in range(20):
        if left == "routeleft 1 none":
            break
        disp.ask("run 0.2")
        left = disp.ask("routeleft 1")
    check("no way left", left == "routeleft 1 none", left)

    # The placed train removed from the console leaves both players' games.
    if placed is not None:
        check("remove", disp.ask("remove %d" % placed) == "ok", disp.tail(2))
        for p in players:
            p.ask("run 1")
            check(p.nick + " hears it deleted", p.saw("net: train %d deleted" % placed), p.tail())

    # The server stops: every probe hears it once, answers on and ends with 0.
    server.type("quit")
    server.proc.wait(timeout=10)
    for p in players + (disp,):
        p.ask("run 1")
        p.ask("run 1")
        check(p.nick + " hears the server gone once",
              sum(line == "net: the server is gone" for line in p.probe.out) == 1, p.tail())
        check(p.nick + " answers on", p.ask("trains").startswith("trains "), p.tail(2))
        code, _, err = p.probe.finish()
        check(p.nick + " ends with 0", code == 0, "exit %s: %s" % (code, err[-500:]))


if __name__ == "__main__":
    main()

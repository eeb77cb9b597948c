#!/usr/bin/env python3
"""Runs tarvelo-net-probe's network start against tarvelo-server on the demo and against the
start's stand-in servers, on 127.0.0.1.

usage: net_start_session.py PROGRAM SERVER ROOT WORK SCENARIO

Prints one line per check, "ok <what>" or "bad <what>: <details>". Scenarios of the probe (PROGRAM
is tarvelo-net-probe): failures (every way the start ends before the window, with its lines,
status words and exit codes), join (bob waits, gets his train and plays; both saved snapshots are
the world as it came). Scenario viewer (PROGRAM is tarvelo_viewer, under a display): carol waits
in the window, gets her train, looks at it from above and plays until the capture, while the
server's console sends her a message and the server stops: both stand in the window's message area.
"""

import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from net_session_kit import SOURCE, Client, Probe, Server, answer_len, check, start_server  # noqa: E402

STAND_IN = os.path.join(SOURCE, "viewer", "shell", "tests", "tools", "start_stand_in.py")


class StandIn:
    def __init__(self, mode, route="Demo"):
        self.proc = subprocess.Popen([sys.executable, STAND_IN, mode, route], stdout=subprocess.PIPE)
        self.port = int(self.proc.stdout.readline())

    def stop(self):
        self.proc.kill()
        self.proc.wait()


def free_port():
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def run_probe(exe, work, args):
    return Probe(exe, work, args).finish()


def expect(what, result, code, out_lines=(), err_parts=(), absent=()):
    got_code, out, err = result
    problems = []
    if got_code != code:
        problems.append("exit %s" % got_code)
    for line in out_lines:
        if line not in out:
            problems.append("no line %r" % line)
    for part in err_parts:
        if part not in err:
            problems.append("no %r on stderr" % part)
    for line in absent:
        if line in out:
            problems.append("line %r" % line)
    check(what, not problems, "; ".join(problems) + " | out: " + " / ".join(out) + " | err: " + err)


def scenario_failures(probe, server_exe, root, work):
    port = free_port()
    address = "127.0.0.1:%d" % port
    expect("a closed port", run_probe(probe, work, ["--mp-connect", address, "--mp-nick", "bob", "--root", root]),
           9, ["status: connecting " + address, "status: unreachable"], ["Server %s: cannot connect to" % address])

    for mode, console, word, part in [("refuse-4710", False, "refused 0x4710", " (code 0x4710)\n"),
                                      ("refuse-4705", False, "refused version", " (not protocol 101)\n"),
                                      ("no-world", True, "no-world", " will not send the world (0x4703)"),
                                      ("close", False, "closed", " closed the connection")]:
        stand_in = StandIn(mode)
        args = ["--mp-connect", "127.0.0.1:%d" % stand_in.port, "--mp-nick", "bob", "--root", root]
        expect("a stand-in that does " + mode, run_probe(probe, work, args + (["--mp-console"] if console else [])),
               9, ["status: " + word], [part])
        stand_in.stop()

    # The route's name comes from the server and becomes a path: one folder name only.
    stand_in = StandIn("world", "..")
    args = ["--mp-connect", "127.0.0.1:%d" % stand_in.port, "--mp-nick", "bob", "--mp-console", "--root", root]
    expect("a route that is no folder name", run_probe(probe, work, args), 2, ["status: no-route .."],
           ["The server plays route ..: not a route folder name"])
    stand_in.stop()

    server = start_server(server_exe, root)
    if server is None:
        return
    address = "127.0.0.1:%d" % server.port
    route = server.route_line.split()[1].lower()
    alice = Client(server.port)
    alice.login("alice", answer_len(server))
    base = ["--mp-connect", address, "--root", root]
    # This server takes no dispatcher's console.
    expect("a console", run_probe(probe, work, base + ["--mp-nick", "alice", "--mp-console"]), 9,
           ["status: refused console"],
           [": the server refused the login (not a dispatcher on this server: --dispatcher <nick> there)\n"])
    # One that does, where the player alice is in the game.
    taking = Server(server_exe, root, ["--dispatcher", "chief"])
    if taking.port is None:
        check("the server with --dispatcher listens", False, "no port")
    else:
        player = Client(taking.port)
        player.login("alice", answer_len(server))
        taking.wait_for("user alice (1) logged in")
        expect("a console named alice",
               run_probe(probe, work, ["--mp-connect", "127.0.0.1:%d" % taking.port, "--root", root,
                                       "--mp-nick", "alice", "--mp-console"]),
               9, ["status: refused nick"], [" (the nickname is in use)\n"])
        taking.type("quit")
        taking.proc.wait(timeout=10)
    empty = os.path.join(work, "empty")
    os.makedirs(os.path.join(empty, "ROUTES"), exist_ok=True)
    # Another route named is replaced by the server's.
    expect("a root without the route", run_probe(probe, work, ["--mp-connect", address, "--mp-nick", "bob",
                                                              "--root", empty, "--route", "Other"]),
           2, ["net: the server plays route %s, not Other: %s is opened" % (route, route), "status: no-route " + route],
           ["The server plays route %s: it is not in %s" % (route, empty)])
    # The current folder holds no route of that name either.
    expect("no root", run_probe(probe, work, ["--mp-connect", address, "--mp-nick", "bob"]), 2,
           [], ["Cannot locate %s (give an existing path, or --root with a route name)." % route])
    server.type("admit off")
    server.wait_for("no new players")
    expect("no new players", run_probe(probe, work, base + ["--mp-nick", "dave"]), 9, ["status: refused full"],
           [" (the server takes no new players)"])
    server.type("quit")
    server.proc.wait(timeout=10)


def scenario_join(probe, server_exe, root, work):
    server = start_server(server_exe, root)
    if server is None:
        return
    address = "127.0.0.1:%d" % server.port
    route = server.route_line.split()[1].lower()
    alice = Client(server.port)
    alice.login("alice", answer_len(server))
    server.type("add Demo_Goods Demo_Main")
    server.type("place Demo_Light 2 400 forward")
    server.type("assign 1 alice")
    server.wait_for("train 1 assigned to alice")
    saved = os.path.join(work, "copy.bin")
    # The server's route named in other letters is no other route.
    bob = Probe(probe, work, ["--mp-connect", address, "--mp-nick", "bob", "--root", root,
                              "--mp-save-snapshot", saved, "--route", route.upper()])
    check("bob waits", bob.wait_for("status: waiting " + route) is not None, " / ".join(bob.out))
    server.type("assign 2 bob")
    check("bob loads", bob.wait_for("status: loading") is not None, " / ".join(bob.out))
    check("bob plays", bob.wait_for("status: playing", 60) is not None, " / ".join(bob.out))
    code, out, err = bob.finish(b"run 0.1\nsignals\njunction 4000000000\ntrains\nnosuch\n")
    check("the end of input ends the probe with 0", code == 0, "exit %s: %s" % (code, err))
    check("the route named as the server's is not reported",
          not any(line.startswith("net: the server plays route") for line in out), " / ".join(out))
    check("the world read back", any(line.startswith("snapshot: %s: " % address) and line.endswith(" 2 trains")
                                     for line in out), " / ".join(out))
    answers = out[out.index("status: playing") + 1:] if "status: playing" in out else []
    answers = [line for line in answers if not line.startswith(("signals:", "signal ", "net: ", "server: ", "the player "))]
    check("its own requests answer", len(answers) == 5 and answers[0] == "ran 2" and
          answers[1].startswith("signals ") and answers[1] != "signals none" and
          answers[2:] == ["junction 4000000000 none", "trains ours 2 remote 1", "error unknown request nosuch"],
          " / ".join(answers))
    paths = [line[len("net: snapshot saved to "):] for line in out if line.startswith("net: snapshot saved to ")]
    check("both copies saved", len(paths) == 2 and paths[1] == saved, " / ".join(out))
    if len(paths) == 2:
        first, second = open(paths[0], "rb").read(), open(paths[1], "rb").read()
        check("the copies are equal", first == second)
        check("the world runs from an empty login to an empty snapshot",
              first[:6] == bytes.fromhex("004606000000") and first[-6:] == bytes.fromhex("084606000000"),
              first[:6].hex() + " .. " + first[-6:].hex())
        check("no part file is left", not os.path.exists(paths[0] + ".part"))
    server.type("quit")
    server.proc.wait(timeout=10)


def scenario_viewer(viewer, server_exe, root, work):
    server = start_server(server_exe, root)
    if server is None:
        return
    address = "127.0.0.1:%d" % server.port
    server.type("place Demo_Light 2 400 forward")
    server.wait_for("placed at node")
    picture = os.path.join(work, "c.ppm")
    carol = Probe(viewer, work, ["--window", "--mp-connect", address, "--mp-nick", "carol", "--root", root,
                                 "--no-sound", "--capture", picture, "--capture-at", "12"])
    check("carol waits", carol.wait_for("status: waiting", 60) is not None, " / ".join(carol.out))
    # She waits in the window: it was made before the wait began.
    check("carol's window is open while she waits", any(line.startswith("surface format: ") for line in carol.out),
          " / ".join(carol.out))
    server.type("assign 1 carol")
    check("carol plays", carol.wait_for("status: playing", 60) is not None, " / ".join(carol.out))
    check("carol drives her train", carol.wait_for("is ours: driven here", 60) is not None, " / ".join(carol.out))
    check("the camera starts above her train", carol.wait_for("start: above, engineer off", 60) is not None,
          " / ".join(carol.out[-10:]))
    server.type("say carol Departure at 12:05")
    check("carol gets the message", carol.wait_for("net: message: Departure at 12:05", 60) is not None,
          " / ".join(carol.out[-10:]))
    server.type("quit")
    server.proc.wait(timeout=10)
    code, out, err = carol.finish()
    check("the window ends with 0", code == 0, "exit %s: %s" % (code, err[-2000:]))
    check("the server is gone, once", out.count("net: the server is gone") == 1, " / ".join(out[-10:]))
    # The window's message area, in the player's language (Russian unless chosen otherwise).
    shown = [line[len("screen message: "):] for line in out if line.startswith("screen message: ")]
    check("the message and the server's end on the screen",
          shown == ["Диспетчер: Departure at 12:05", "Сервер отключился: игра идёт здесь дальше без остальных."],
          str(shown))
    words = [line.split()[1] for line in out if line.startswith("status: ")]
    check("the four status words in order", words == ["connecting", "waiting", "loading", "playing"], str(words))
    pixels = open(picture, "rb").read()[-1280 * 720 * 3:] if os.path.exists(picture) else b""
    check("a picture that is not blank", len(pixels) == 1280 * 720 * 3 and len(set(pixels[::997])) > 8,
          "%d bytes" % len(pixels))


def main():
    probe, server_exe, root, work, scenario = sys.argv[1:6]
    {"failures": scenario_failures, "join": scenario_join, "viewer": scenario_viewer}[scenario](probe, server_exe, root, work)


if __name__ == "__main__":
    main()

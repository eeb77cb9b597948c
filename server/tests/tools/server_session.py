#!/usr/bin/env python3
"""Runs tarvelo-server and speaks to it on 127.0.0.1 as players would, with the independent coder.

usage: server_session.py SERVER ROOT SCENARIO [server options...]

Starts the server on port 0 with the demo route, runs the scenario and prints one line per
check: "ok <what>" or "bad <what>: <details>", then "exit <code>" and the server's own output
after a line "--- server". Scenarios: login, admit, flood, limits, signal-int, signal-term,
port-taken, dispatcher, waiting.
"""

import glob
import os
import queue
import re
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "net", "tests", "tools"))
import net_codec  # noqa: E402

LOGIN, CONSOLE_LOGIN, SNAPSHOT, PLAYER_POS, CAR_ACTION, SOUND_VALUES = 0x4600, 0x4500, 0x4608, 0x462D, 0x4640, 0x463D


def package(tag, body=b""):
    outer, inner = net_codec.Body(), net_codec.Body()
    inner.rest(body)
    outer.package(tag, inner)
    return bytes(outer.data)


def units(text):
    found = net_codec.units_of(text)
    return struct.pack("<%dH" % len(found), *found)


def login_body(nick, version=101, count=None):
    raw = units(nick)
    n = len(raw) // 2 if count is None else count
    return struct.pack("<HH", version, n) + raw + (b"\0\0" if raw else b"")


def text16(text):
    raw = units(text)
    return struct.pack("<H", len(raw) // 2) + (raw + b"\0\0" if raw else b"")


class Server:
    def __init__(self, exe, root, options):
        self.proc = subprocess.Popen([exe, "--root", root, "--route", "demo", "--port", "0"] + options,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.root = root
        self.lines = queue.Queue()
        self.out = []
        threading.Thread(target=self._read, daemon=True).start()
        self.port = None
        self.route_line = None
        while self.port is None:
            line = self.next_line(10)
            if line is None:
                return
            if line.startswith("route "):
                self.route_line = line
            if line.startswith("listening on port "):
                self.port = int(line.split()[3].rstrip(";"))

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("utf-8", "replace").rstrip("\n"))
        self.lines.put(None)

    def next_line(self, timeout):
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if line is not None:
            self.out.append(line)
        return line

    def wait_for(self, text, timeout=5):
        end = time.time() + timeout
        for line in self.out:
            if text in line:
                return line
        while time.time() < end:
            line = self.next_line(end - time.time())
            if line is None:
                return None
            if text in line:
                return line
        return None

    def type(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def finish(self):
        try:
            code = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = "killed"
        while self.next_line(1) is not None:
            pass
        err = self.proc.stderr.read().decode("utf-8", "replace")
        print("exit %s" % code)
        print("--- server")
        for line in self.out:
            print(line)
        for line in err.splitlines():
            print("stderr: " + line)


class Client:
    def __init__(self, port, source=None):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=5,
                                             source_address=(source, 0) if source else None)

    def send(self, data):
        self.sock.sendall(data)

    def read(self, n):
        data = b""
        while len(data) < n:
            try:
                piece = self.sock.recv(n - len(data))
            except (ConnectionResetError, socket.timeout):
                break
            if not piece:
                break
            data += piece
        return data

    def ends(self):
        """True when the stream ends with no byte more."""
        try:
            return self.sock.recv(1) == b""
        except ConnectionResetError:
            return True
        except socket.timeout:
            return False

    def waits(self):
        """True when the stream is open and nothing has come yet."""
        self.sock.setblocking(False)
        try:
            self.sock.recv(1)
            return False
        except BlockingIOError:
            return True
        except OSError:
            return False
        finally:
            self.sock.settimeout(5)

    def package(self):
        head = self.read(6)
        if len(head) < 6:
            return None
        tag, total = struct.unpack("<HI", head)
        return tag, self.read(total - 6)

    def login(self, nick, answer_len):
        self.send(package(LOGIN, login_body(nick)))
        return self.read(answer_len)


def check(what, good, details=""):
    print(("ok " if good else "bad ") + what + ("" if good else ": " + details))


def expected_answer(server, season_name):
    # "route Demo (RouteID Demo): N track nodes, M track items, S substations, E electrosections; ..."
    words = server.route_line.replace(",", "").replace(";", "").replace(":", "").split()
    route_id = words[3].rstrip(")")
    counts = [int(words[i]) for i in (4, 7, 10, 12)]
    description = "Маршрут: " + route_id + "\r\nСезон: " + season_name
    return (struct.pack("<HH", 0x4600, 101) + text16(description) + bytes([SEASON, 0]) + text16(route_id.lower()) +
            struct.pack("<4I", *counts))


def scenario_login(server):
    answer = expected_answer(server, SEASON_NAME)
    alice = Client(server.port)
    got = alice.login("Alice", len(answer))
    check("answer", got == answer, got.hex() + " != " + answer.hex())
    alice.send(package(SNAPSHOT))
    got = alice.read(6)
    check("snapshot_again", got == bytes.fromhex("034706000000"), got.hex())

    refusals = [
        ("player_pos first", package(PLAYER_POS, b"\0" * 44), "0447"),
        ("version 100", package(LOGIN, login_body("Bob", version=100)), "0547"),
        ("short nick", package(LOGIN, struct.pack("<HH", 101, 3) + units("ab")), "ff47"),
        ("console", package(CONSOLE_LOGIN, login_body("Disp")), "0247"),
        ("nick of 0", package(LOGIN, struct.pack("<HH", 101, 0)), ""),
        ("nick of 16", package(LOGIN, login_body("A" * 16)), ""),
        ("nick of 8 beyond the plane", package(LOGIN, login_body("\U0001F682" * 8)), ""),
        ("nick with a line break", package(LOGIN, login_body("Bad\nNick")), ""),
        ("nick with a quote", package(LOGIN, login_body('Say"hi')), ""),
        ("nick with a NUL", package(LOGIN, login_body("A\0B")), ""),
        ("nick with a lone surrogate", package(LOGIN, struct.pack("<HHHH", 101, 1, 0xD83D, 0)), ""),
    ]
    for what, data, code in refusals:
        c = Client(server.port)
        c.send(data)
        if what == "player_pos first":
            c.send(package(LOGIN, login_body("Late")))  # ignored: one attempt per connection
        got = c.read(2) if code else b""
        check(what, got.hex() == code and c.ends(), got.hex())

    fifteen = Client(server.port)
    got = fifteen.login("\U0001F682" * 7 + "x", 4)
    check("15 units", got[:4] == struct.pack("<HH", 0x4600, 101), got.hex())
    lower = Client(server.port)
    lower.login("alice", len(answer))
    check("alice is another player", server.wait_for("user alice (3) logged in") is not None)

    again = Client(server.port)
    got = again.login("Alice", len(answer))
    check("takeover answer", got == answer, got.hex())
    check("takeover ends the old", alice.ends())
    check("takeover keeps the id", server.wait_for("user Alice (1) logged in from", 2) is not None)
    server.type("users")
    server.type("status")
    server.wait_for("; players: ")
    server.type("quit")


def scenario_admit(server):
    c = Client(server.port)
    c.send(package(LOGIN, login_body("Newcomer")))
    got = c.read(2)
    check("no new players", got.hex() == "0247" and c.ends(), got.hex())
    server.type("admit on")
    server.wait_for("new players are taken")
    answer = expected_answer(server, SEASON_NAME)
    got = Client(server.port).login("Newcomer", len(answer))
    check("admitted", got == answer, got.hex())
    server.type("quit")


def scenario_flood(server):
    answer_len = len(expected_answer(server, SEASON_NAME))
    carol = Client(server.port)
    carol.login("Carol", answer_len)
    bob = Client(server.port)
    bob.login("Bob", answer_len)
    # 4999 and a world request make 5000: all pass and the request is answered. The burst is far
    # beyond what the transport queues for one connection between two ticks: it arrives over
    # several ticks, and the flood control counts every message.
    bob.send(package(CAR_ACTION, b"x") * 4999 + package(SNAPSHOT))
    got = bob.read(6)
    check("5000 pass", got == bytes.fromhex("034706000000"), got.hex())
    bob.send(package(CAR_ACTION))
    got = bob.read(2)
    check("5001st floods", got.hex() == "0647" and bob.ends(), got.hex())
    check("flood logged", server.wait_for("user Bob flooded: dropped") is not None)
    check("the flooder leaves", server.wait_for("user Bob left") is not None)

    dave = Client(server.port)
    dave.login("Dave", answer_len)
    # What follows the 2501st in the same burst is neither handled nor a flood again.
    dave.send(package(SOUND_VALUES, b"\0" * 4) * 2600)
    got = dave.read(2)
    check("2501 sounds flood", got.hex() == "0647" and dave.ends(), got.hex())
    check("the sound flooder leaves", server.wait_for("user Dave left") is not None)
    floods = [line for line in server.out if "user Dave flooded" in line]
    check("one flood line", len(floods) == 1, repr(floods))

    # Few messages, but each of the largest body: relayed to every other player they would fill
    # their queues, so the bytes count as well as the messages.
    eve = Client(server.port)
    eve.login("Eve", answer_len)
    eve.send(package(CAR_ACTION, b"\xAA" * 15354) * 150)
    got = eve.read(2)
    check("2 MiB in 5 s flood", got.hex() == "0647" and eve.ends(), got.hex())
    check("the byte flood is logged", server.wait_for("user Eve flooded: dropped (more than 2 MiB in 5 s)") is not None)
    carol.send(package(SNAPSHOT))
    got = carol.read(6)
    check("the others are answered", got == bytes.fromhex("034706000000"), got.hex())
    server.type("quit")


def scenario_limits(server):
    answer_len = len(expected_answer(server, SEASON_NAME))
    # A login padded to 64 bytes in all passes: what follows the nick is not read.
    body = login_body("Erin")
    first = Client(server.port)
    first.send(package(LOGIN, body + b"\0" * (58 - len(body))))
    got = first.read(4)
    check("first of 64", got == struct.pack("<HH", 0x4600, 101), got.hex())
    first.read(answer_len - 4)
    first.send(package(CAR_ACTION, b"\0" * (15360 - 6)) + package(SNAPSHOT))
    got = first.read(6)
    check("later of 15360", got == bytes.fromhex("034706000000"), got.hex())
    first.send(package(CAR_ACTION, b"\0" * (15361 - 6)))
    check("later of 15361 ends it", first.ends())

    long_first = Client(server.port)
    long_first.send(package(LOGIN, body + b"\0" * (59 - len(body))))
    check("first of 65 ends it", long_first.read(1) == b"" and long_first.ends())
    broken = Client(server.port)
    broken.login("Frank", answer_len)
    broken.send(struct.pack("<HI", CAR_ACTION, 5))
    check("a total of 5 ends it", broken.ends())
    server.type("quit")


def scenario_waiting(server):
    answer_len = len(expected_answer(server, SEASON_NAME))
    quiet = [Client(server.port) for _ in range(20)]
    # Accepted one after another: once the last is closed, the first eight have been taken.
    check("the 9th to 20th are closed at once", all(c.ends() for c in quiet[8:]))
    check("the first 8 wait", all(c.waits() for c in quiet[:8]))
    reason = ": refused (8 connections from this address wait for their login)"
    server.wait_for("127.0.0.1:%d%s" % (quiet[8].sock.getsockname()[1], reason))
    lines = [line for line in server.out if line.endswith(reason)]
    check("one line for the burst", len(lines) == 1, "\n".join(lines))
    remote = Client(server.port, source="127.0.0.2")
    got = remote.login("Remote", answer_len)
    check("127.0.0.2 logs in", len(got) == answer_len and got[:2] == b"\x00\x46", got.hex())
    check("from its own address", server.wait_for("user Remote (1) logged in from ") is not None and
          re.search(r"logged in from (::ffff:)?127\.0\.0\.2:", "\n".join(server.out)) is not None)
    # A login frees its place for the next connection of the address.
    got = quiet[0].login("Quiet", answer_len)
    check("a waiting one logs in", len(got) == answer_len, got.hex())
    late = Client(server.port)
    got = late.login("Late", answer_len)
    check("then one more gets in", len(got) == answer_len, got.hex())
    check("the rest of the burst in one line",
          server.wait_for("127.0.0.1: 11 more connections refused while the address was full") is not None,
          "\n".join(server.out))
    server.type("quit")


def track_db_lists(root):
    """The junction nodes and the signal items of the route's track database, read from its text."""
    (path,) = glob.glob(os.path.join(root, "ROUTES", "*", "*.tdb"))
    data = open(path, "rb").read()
    text = data.decode("utf-16") if data[:2] == b"\xff\xfe" else data.decode("latin-1")
    junctions = [int(n) for n in re.findall(r"TrackNode \( (\d+)\s+TrJunctionNode \(", text)]
    signals = [int(n) for n in re.findall(r"SignalItem \(\s+TrItemId \( (\d+) \)", text)]
    return junctions, signals


def nested(body):
    """The packages of a list body: (tag, body) pairs; a package's length counts its header."""
    out = []
    while len(body) >= 6:
        tag, size = struct.unpack_from("<HI", body)
        out.append((tag, body[6:size]))
        body = body[max(size, 6):]
    return out


def packages_until(client, last_tag):
    got = []
    while True:
        p = client.package()
        if p is None:
            return got
        got.append(p)
        if p[0] == last_tag:
            return got


def tags(packages):
    return ["%04x" % tag for tag, _ in packages]


def scenario_dispatcher(server):
    answer_len = len(expected_answer(server, SEASON_NAME))
    alice, bob = Client(server.port), Client(server.port)
    alice.login("alice", answer_len)
    bob.login("bob", answer_len)
    server.type("add Demo_Goods Demo_Main")
    check("add", server.wait_for("train 1 (№101) stands at the start of Demo_Main") is not None)
    # Bob drives train 1 first and so gets the world; given back, he comes back without it.
    server.type("assign 1 bob")
    server.wait_for("train 1 is bob's")
    bob.package()  # his train_assign
    bob.send(package(SNAPSHOT))
    packages_until(bob, SNAPSHOT)
    server.type("unassign 1")
    server.wait_for("train 1 is nobody's")
    bob = Client(server.port)
    bob.login("bob", answer_len)
    bob.send(package(SNAPSHOT))
    world = packages_until(bob, SNAPSHOT)
    check("bob's world has no assignment", "4601" not in tags(world) and "4607" in tags(world), str(tags(world)))

    server.type("assign 1 alice")
    got = alice.read(19)
    check("alice's train_assign", got == package(0x4601, bytes.fromhex("01000000016500000002000100")), got.hex())
    got = bob.package()
    check("bob's train_info", got == (0x4605, struct.pack("<IHHIBI", 1, 1, 2, 101, 0, 0)), str(got))
    alice.send(package(SNAPSHOT))
    world = packages_until(alice, SNAPSHOT)
    check("alice's world", tags(world) == ["4600", "460d", "4609", "460b", "4607", "4603", "4606", "4601", "4608"],
          str(tags(world)))
    body = dict(world)
    check("empty login and end", body[0x4600] == b"" and body[0x4608] == b"")
    check("her assignment", body[0x4601] == bytes.fromhex("01000000016500000002000100"), body[0x4601].hex())
    train_add = body[0x4607]
    check("train_add class 2 and values C, D", struct.unpack_from("<IHH", train_add) == (1, 1, 2)
          and train_add.endswith(struct.pack("<ff", 1.0, 2.0)), train_add.hex())
    for i in range(5):
        check("car id %d" % i, struct.pack("<I", 26476544 + i) in train_add)
    # The track database counts junctions from 1, the wire from 0; every signal item has one head.
    db_junctions, db_signals = track_db_lists(server.root)
    junctions = nested(body[0x4609])
    check("junction list", db_junctions and all(t == 0x460A and len(b) == 9 for t, b in junctions)
          and sorted(struct.unpack_from("<I", b)[0] for _, b in junctions) == sorted(n - 1 for n in db_junctions),
          "%s against %s" % (body[0x4609].hex(), db_junctions))
    heads = nested(body[0x460b])
    check("signal list", db_signals and all(t == 0x460C and len(b) == 26 for t, b in heads)
          and sorted(struct.unpack_from("<I", b)[0] for _, b in heads) == sorted(db_signals),
          "%s against %s" % (body[0x460b].hex(), db_signals))

    server.type("junction 3 lock")
    for who, c in (("alice", alice), ("bob", bob)):
        got = c.package()
        check(who + " hears the lock", got is not None and got[0] == 0x460A and got[1][:4] == struct.pack("<I", 2)
              and got[1][8:] == b"\x01", str(got))
    server.type("pause")
    server.type("pause")
    server.type("time 7:05")
    got = alice.package()
    check("one pause", got == (0x4616, b"\x01"), str(got))
    got = alice.package()
    check("time", got == (0x460D, struct.pack("<f", 25500.0)), str(got))
    server.type("unassign 1")
    server.type("remove 1")
    got = [alice.package() for _ in range(3)]
    check("unassign and remove", [p[0] if p else None for p in got] == [0x4601, 0x4605, 0x4602]
          and got[0][1][4] == 0 and got[2][1] == struct.pack("<IB", 1, 1), str(got))
    server.type("add Demo_Light Demo_Main")
    got = [alice.package() for _ in range(3)]
    check("add announces", [p[0] if p else None for p in got] == [0x4607, 0x4603, 0x4606], str(got))
    server.type('say * a   b')
    got = packages_until(bob, 0x4611)[-1]
    check("say", got is not None and got[0] == 0x4611 and got[1] == struct.pack("<I", 3) + units("a b") + b"\0\0",
          str(got))
    server.type("kick bob")
    check("kick", server.wait_for("bob dropped") is not None and bob.package() is None)
    server.type("quit")


def scenario_signal(server, signum):
    answer_len = len(expected_answer(server, SEASON_NAME))
    a = Client(server.port)
    a.login("Gina", answer_len)
    b = Client(server.port)  # not logged in
    server.wait_for("user Gina (1) logged in")
    time.sleep(0.1)
    server.proc.send_signal(signum)
    check("streams end", a.ends() and b.ends())


def scenario_port_taken(server, exe, root):
    second = subprocess.run([exe, "--root", root, "--route", "demo", "--port", str(server.port), "--run", "1"],
                            capture_output=True, timeout=20)
    err = second.stderr.decode()
    check("second server", second.returncode == 1 and
          ("error: port %d is taken" % server.port) in err, "%d %s" % (second.returncode, err))
    server.type("quit")


def main():
    global SEASON, SEASON_NAME
    exe, root, name = sys.argv[1:4]
    options = sys.argv[4:]
    SEASON, SEASON_NAME = (3, "Зима") if "winter" in options else (1, "Лето")
    server = Server(exe, root, options)
    if server.port is None:
        check("listening", False, "no port")
        server.finish()
        return
    if name == "login":
        scenario_login(server)
    elif name == "admit":
        scenario_admit(server)
    elif name == "flood":
        scenario_flood(server)
    elif name == "limits":
        scenario_limits(server)
    elif name == "signal-int":
        scenario_signal(server, signal.SIGINT)
    elif name == "signal-term":
        scenario_signal(server, signal.SIGTERM)
    elif name == "dispatcher":
        scenario_dispatcher(server)
    elif name == "waiting":
        scenario_waiting(server)
    elif name == "port-taken":
        scenario_port_taken(server, exe, root)
    server.finish()


if __name__ == "__main__":
    main()

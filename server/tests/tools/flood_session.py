#!/usr/bin/env python3
"""A hostile player, mallory, floods tarvelo-server on 127.0.0.1 with the largest bodies of the four
kinds that it relays unread, as fast as his socket takes them, and logs in again each time he is
dropped. Meanwhile alice, who reads at 10 MB/s, and bob, who reads at 2 MB/s, report their camera
every 0.1 s and their standing trains every 0.5 s, and carol, in the game too, reads nothing.

usage: flood_session.py SERVER ROOT SECONDS

Prints one line per check, "ok <what>" or "bad <what>: <details>", with what was measured in the
text, then "exit <code>" and the server's output after a line "--- server".
"""

import os
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_session as s  # noqa: E402
from game_session import PLAYER_POS, SNAPSHOT, TRAIN_POS, camera, first, join, with_speed  # noqa: E402
from server_session import Client, Server, check, package, packages_until  # noqa: E402

JOINT_ACTION, OBJECT_STATE, OBJECT_SOUND, CAR_ACTION = 0x461B, 0x461D, 0x463F, 0x4640
LARGEST_BODY = 15360 - 6
MIB = 1 << 20


class Reader:
    """Reads a client's stream at a set rate (None: as fast as it comes) and notes when each
    position of the other honest player arrives."""

    def __init__(self, client, rate, stop):
        self.client, self.rate, self.stop = client, rate, stop
        self.arrivals = []  # (kind, sender, sent at, arrived at)
        self.train_pos_arrivals = []  # arrival times of the other's train_pos
        self.ended = None
        self.bytes = 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        sock = self.client.sock
        sock.settimeout(0.05)
        start, pending = time.time(), bytearray()
        while not self.stop.is_set():
            if self.rate:
                ahead = self.bytes / self.rate - (time.time() - start)
                if ahead > 0:
                    time.sleep(min(ahead, 0.02))
                    continue
            try:
                data = sock.recv(65536 if not self.rate else min(65536, max(4096, int(self.rate / 50))))
            except socket.timeout:
                continue
            except OSError as e:
                self.ended = "%.2f s: %s" % (time.time() - start, e)
                return
            if not data:
                self.ended = "%.2f s: the server closed" % (time.time() - start)
                return
            now = time.time()
            self.bytes += len(data)
            pending += data
            while len(pending) >= 6:
                tag, total = struct.unpack_from("<HI", pending)
                if len(pending) < total:
                    break
                body = bytes(pending[6:total])
                del pending[:total]
                if tag == PLAYER_POS and len(body) == 128:
                    sender, = struct.unpack_from("<I", body)
                    sent, = struct.unpack_from("<d", body, 28)
                    if sent > 0:
                        self.arrivals.append((sender, sent, now))
                elif tag == TRAIN_POS:
                    self.train_pos_arrivals.append((struct.unpack_from("<I", body)[0], now))


def reporter(client, position, stop, sent_train_pos):
    """Camera every 0.1 s with its send time inside, the standing train every 0.5 s."""
    n = 0
    while not stop.is_set():
        body = bytearray(camera(0, 0, 10.0, 20.0))
        struct.pack_into("<d", body, 28, time.time())
        try:
            client.send(package(PLAYER_POS, bytes(body)))
            if n % 5 == 0:
                sent_train_pos.append(time.time())
                client.send(package(TRAIN_POS, position))
        except OSError:
            return
        n += 1
        time.sleep(0.1)


class Flooder:
    """Logs in, asks for the world and floods until the server stops taking his bytes, then logs in
    again, until the end of the run. Each of his streams is read to its end, which is when the
    server dropped him."""

    def __init__(self, port, nick, until):
        self.port, self.nick, self.until = port, nick, until
        self.sent = 0
        self.logins = 0
        self.started = None  # his first flood byte
        self.dropped = []  # the ends of his streams
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _read_to_end(self, c):
        try:
            while c.sock.recv(65536):
                pass
        except OSError:
            pass
        self.dropped.append(time.time())

    def _run(self):
        kinds = (JOINT_ACTION, OBJECT_STATE, OBJECT_SOUND, CAR_ACTION)
        burst = b"".join(package(tag, bytes([0xA0 + i]) * LARGEST_BODY) for i, tag in enumerate(kinds)) * 8
        while time.time() < self.until:
            try:
                c = Client(self.port)
            except OSError:
                continue
            c.sock.settimeout(None)
            threading.Thread(target=self._read_to_end, args=(c,), daemon=True).start()
            c.sock.settimeout(0.2)
            try:
                c.send(package(s.LOGIN, s.login_body(self.nick)))
                self.logins += 1
                c.send(package(SNAPSHOT))  # he drove before: the world comes at once
                self.started = self.started or time.time()
                while time.time() < self.until:
                    c.sock.sendall(burst)
                    self.sent += len(burst)
            except OSError:
                pass
            c.sock.close()

    def first_drop(self):
        return min(self.dropped) - self.started if self.dropped and self.started else None


class Memory:
    """The server's resident memory, sampled every 20 ms, and its high-water mark."""

    def __init__(self, pid, stop):
        self.pid, self.stop = pid, stop
        self.peak_rss = 0
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def field(self, name):
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith(name + ":"):
                        return int(line.split()[1]) * 1024
        except OSError:
            pass
        return 0

    def _run(self):
        while not self.stop.is_set():
            self.peak_rss = max(self.peak_rss, self.field("VmRSS"))
            time.sleep(0.02)


def worst_delay(reader, sender_id, sent_train_pos, train):
    """The longest time from sending to arrival of the other's camera reports and, in their order,
    of his train reports; and how many of either did not arrive."""
    delays = [arrived - sent for sender, sent, arrived in reader.arrivals if sender == sender_id]
    trains = [arrived for t, arrived in reader.train_pos_arrivals if t == train]
    delays += [arrived - sent for sent, arrived in zip(sent_train_pos, trains)]
    return max(delays) if delays else None, len(delays)


def scenario(server, seconds):
    alice, bob, world, answer_len = join(server)
    carol, mallory = Client(server.port), Client(server.port)
    carol.login("carol", answer_len)
    mallory.login("mallory", answer_len)
    server.type("place Demo_Light 2 100 back")
    server.type("place Demo_Light 4 100 back")
    server.type("assign 3 carol")
    server.type("assign 4 mallory")
    server.wait_for("train 4 assigned to mallory")
    for c in (carol, mallory):
        c.package()  # the train_assign
        c.send(package(SNAPSHOT))
    packages_until(mallory, SNAPSHOT)
    mallory.sock.close()  # he comes back to flood; carol never reads again
    server.wait_for("user mallory left")
    for c in (alice, bob):
        packages_until(c, 0x4606)  # the two new trains stand
        packages_until(c, 0x4606)
    ids = {}
    for nick in ("alice", "bob"):
        line = server.wait_for("user %s (" % nick)
        ids[nick] = int(line.split("(")[1].split(")")[0])

    stop = threading.Event()
    memory = Memory(server.proc.pid, stop)
    baseline = memory.field("VmRSS")
    readers = {"alice": Reader(alice, 10e6, stop), "bob": Reader(bob, 2e6, stop)}
    sent = {"alice": [], "bob": []}
    positions = {nick: with_speed(first(world, TRAIN_POS, train), 0.0) for nick, train in (("alice", 1), ("bob", 2))}
    reporters = [threading.Thread(target=reporter, args=(c, positions[n], stop, sent[n]), daemon=True)
                 for n, c in (("alice", alice), ("bob", bob))]
    for r in reporters:
        r.start()
    time.sleep(0.5)
    flooder = Flooder(server.port, "mallory", time.time() + seconds)
    flooder.thread.join()
    time.sleep(1.0)  # what is on its way arrives
    stop.set()
    for t in reporters + [r.thread for r in readers.values()] + [memory.thread]:
        t.join()
    peak = max(memory.peak_rss, memory.field("VmHWM"))

    check("mallory tried %.0f MB in %.0f s over %d logins" % (flooder.sent / 1e6, seconds, flooder.logins),
          flooder.sent > 40e6, "%d bytes" % flooder.sent)
    drop = flooder.first_drop()
    check("he was dropped %.2f s after his first flood byte" % (drop or -1), drop is not None and drop < 1.0)
    check("with a log line", server.wait_for("user mallory flooded: dropped") is not None)
    for nick, other, train in (("alice", "bob", 2), ("bob", "alice", 1)):
        reader = readers[nick]
        worst, count = worst_delay(reader, ids[other], sent[other], train)
        check("%s stays (%d bytes read)" % (nick, reader.bytes), reader.ended is None, str(reader.ended))
        check("%s gets %d of %s's positions, the slowest in %.3f s" % (nick, count, other, worst or -1),
              worst is not None and worst < 1.0 and count >= len(sent[other]) * 6 * 0.9,
              "%s of %d sent" % (count, len(sent[other]) * 6))
    check("the server's memory peaked at %.1f MB (%.1f MB before the flood)" % (peak / 1e6, baseline / 1e6),
          0 < peak < 64 * MIB)
    server.type("users")
    time.sleep(0.5)
    left = [line for line in server.out if " left" in line and "mallory" not in line]
    check("nobody else was dropped, carol who reads nothing neither", not left, "\n".join(left))
    server.type("quit")


def main():
    exe, root, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    s.SEASON, s.SEASON_NAME = 1, "Лето"
    server = Server(exe, root, [])
    if server.port is None:
        check("listening", False, "no port")
    else:
        scenario(server, seconds)
    server.finish()


if __name__ == "__main__":
    main()

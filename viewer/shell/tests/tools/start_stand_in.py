#!/usr/bin/env python3
"""A game server for the simulator's network start, on 127.0.0.1, written from the login and
package layouts alone.

usage: start_stand_in.py MODE [ROUTE]

Listens on port 0 and prints the port on one line, takes one connection and reads its login
package (player 0x4600 or console 0x4500). Then, by mode:
  refuse-XXXX  the bare code 0xXXXX (hexadecimal), then closes
  no-world     the whole reply; the world asked for is answered with 0x4703
  close        the whole reply, then closes after 0.3 s
  world        the whole reply; a player first gets a package, a train_assign for someone else
               and, 0.3 s later, one for him (asking earlier is answered with 0x4703); the ask is
               answered with a package, the world (an empty login, a time, a second empty login,
               an unknown tag, the closing snapshot) and two more packages, in one write
The reply's route is ROUTE (default "Demo") and its description holds a line break and a
"status: " text. After the login a second line tells the world's bytes in hexadecimal and the
tags of the packages that follow it: "world HEX after TAG,TAG".
"""

import socket
import struct
import sys
import time

LOGIN, SNAPSHOT, TRAIN_ASSIGN, SNAPSHOT_AGAIN, TIME = 0x4600, 0x4608, 0x4601, 0x4703, 0x460D


def text16(text):
    raw = text.encode("utf-16-le")
    return struct.pack("<H", len(raw) // 2) + (raw + b"\0\0" if raw else b"")


def package(tag, body=b""):
    return struct.pack("<HI", tag, 6 + len(body)) + body


def receive(conn, n):
    data = b""
    while len(data) < n:
        piece = conn.recv(n - len(data))
        if not piece:
            return None
        data += piece
    return data


def next_package(conn):
    head = receive(conn, 6)
    if head is None:
        return None
    tag, total = struct.unpack("<HI", head)
    return tag, receive(conn, total - 6)


def assign(train, yours):
    # u32 train, bool yours, u32 number, u16 class, u16 kind
    return package(TRAIN_ASSIGN, struct.pack("<IBIHH", train, 1 if yours else 0, 100 + train, 2, 1))


def main():
    mode = sys.argv[1]
    route = sys.argv[2] if len(sys.argv) > 2 else "Demo"
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    login = next_package(conn)
    if login is None:
        return
    if mode.startswith("refuse-"):
        conn.sendall(struct.pack("<H", int(mode[len("refuse-"):], 16)))
        conn.close()
        return
    reply = (struct.pack("<HH", LOGIN, 101) + text16("Route: %s\r\nstatus: playing" % route) + bytes([3, 1]) +
             text16(route) + struct.pack("<4I", 10, 20, 0, 0))
    conn.sendall(reply)
    world = package(LOGIN) + package(TIME, struct.pack("<f", 45000.0)) + package(LOGIN) + package(0x1234, b"x") + \
        package(SNAPSHOT)
    print("world %s after 4611,4611" % world.hex(), flush=True)
    if mode == "close":
        time.sleep(0.3)
        conn.close()
        return
    console = login[0] == 0x4500
    if mode == "world" and not console:
        conn.sendall(package(0x4603, b"early") + assign(5, False))
        conn.settimeout(0.3)
        try:
            early = next_package(conn)
        except socket.timeout:
            early = None
        conn.settimeout(None)
        if early is not None:
            conn.sendall(package(SNAPSHOT_AGAIN))
            time.sleep(1)
            return
        conn.sendall(assign(7, True))
    while True:
        got = next_package(conn)
        if got is None:
            return
        if got[0] != SNAPSHOT:
            continue
        if mode == "no-world":
            conn.sendall(package(SNAPSHOT_AGAIN))
        else:
            # A package before the world's first is no part of it.
            conn.sendall(package(0x4603, b"before") + world + package(0x4611, b"") + package(0x4611, b"later"))


if __name__ == "__main__":
    try:
        main()
    except (BrokenPipeError, ConnectionResetError):
        pass

#!/usr/bin/env python3
"""A game server's login on 127.0.0.1, answered with the independent coder, then a script.

usage: stand_in_server.py MODE

Listens on port 0 and prints the port on one line, takes one connection and reads its login
package. The reply's description tells what arrived: "<tag hex> <version> <nickname>".
Modes:
  accept   the whole reply, then twenty train_stands packages, then waits for the close
  refuse   the bare code 01 47, then closes
  cut      the code, the protocol and the description, then closes
  silent   nothing, until the client goes
  split    the reply, then a package whose header and body come in pieces, then closes
  many     the reply, then 300 packages in one write, then closes
  big      the reply, then a package of 20,480,000 bytes in all, then closes
  short    the reply, then a header with the total 5
  long     the reply, then a header with the total 20,480,001
  echo     the reply, then sends back every package it gets until the client goes
"""

import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_codec  # noqa: E402


def text16(body, units):
    body.raw("H", len(units))
    for u in units:
        body.raw("H", u)
    if units:
        body.raw("H", 0)


def receive(conn, n):
    data = b""
    while len(data) < n:
        piece = conn.recv(n - len(data))
        if not piece:
            return None
        data += piece
    return data


def package(tag, body):
    return struct.pack("<HI", tag, 6 + len(body)) + body


def reply(conn, login, cut=False):
    tag, _, version, count = struct.unpack("<HIHH", login[:10])
    nick = login[10:10 + 2 * count].decode("utf-16-le")
    b = net_codec.Body()
    b.u16(0x4600)
    b.u16(101)
    text16(b, net_codec.units_of("%04x %d %s" % (tag, version, nick)))
    if not cut:
        b.u8(3), b.u8(1)
        text16(b, net_codec.units_of("Demo"))
        b.u32(1234), b.u32(56), b.u32(7), b.u32(8)
    conn.sendall(bytes(b.data))


def wait_for_close(conn):
    while conn.recv(65536):
        pass


def main():
    if len(sys.argv) != 2 or sys.argv[1].startswith("-"):
        print(__doc__.strip())
        sys.exit(0 if len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help") else 2)
    mode = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    listener.settimeout(5)
    conn, _ = listener.accept()
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    header = receive(conn, 6)
    _, total = struct.unpack("<HI", header)
    login = header + receive(conn, total - 6)
    if mode == "refuse":
        conn.sendall(b"\x01\x47")
    elif mode == "cut":
        reply(conn, login, cut=True)
    elif mode == "silent":
        wait_for_close(conn)
    else:
        reply(conn, login)
    if mode == "accept":
        for i in range(20):
            b = net_codec.Body()
            b.u32(i)
            conn.sendall(package(0x4606, bytes(b.data)))
        wait_for_close(conn)
    elif mode == "split":
        body = bytes(range(200))
        whole = package(0x4611, body)
        for piece in (whole[:1], whole[1:4], whole[4:7], whole[7:100], whole[100:]):
            conn.sendall(piece)
            time.sleep(0.02)
    elif mode == "many":
        stream = b"".join(package(0x4606, struct.pack("<I", i)) for i in range(300))
        conn.sendall(stream)
    elif mode == "big":
        conn.sendall(package(0x4608, bytes(20480000 - 6)))
        conn.sendall(package(0x4606, struct.pack("<I", 9)))
    elif mode == "short":
        conn.sendall(package(0x4606, struct.pack("<I", 1)) + struct.pack("<HI", 0x4606, 5) + b"\0" * 10)
        wait_for_close(conn)
    elif mode == "long":
        conn.sendall(struct.pack("<HI", 0x4606, 20480001) + b"\0" * 10)
        wait_for_close(conn)
    elif mode == "echo":
        while True:
            header = receive(conn, 6)
            if header is None:
                break
            _, total = struct.unpack("<HI", header)
            conn.sendall(header + receive(conn, total - 6))
    conn.close()


if __name__ == "__main__":
    main()

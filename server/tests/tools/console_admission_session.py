#!/usr/bin/env python3
"""Runs tarvelo-server with --dispatcher and logs dispatcher consoles in on 127.0.0.1 and, when the
machine has one, from another of its addresses, which the server sees as a remote peer.

usage: console_admission_session.py SERVER ROOT

Prints "ok <what>" or "bad <what>: <details>" per check, then the server's exit and output.
"""

import os
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_session as s  # noqa: E402
from server_session import CONSOLE_LOGIN, Client, Server, check, login_body, package  # noqa: E402


def other_address():
    """An address of this machine that is not a loopback one, or None."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))
        address = probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()
    return None if address.startswith("127.") or address == "0.0.0.0" else address


def console_login(server, nick, source=None):
    """The first two bytes of the answer (the login answer's tag, or a refusal's code)."""
    c = Client(server.port, source)
    c.send(package(CONSOLE_LOGIN, login_body(nick)))
    return c, c.read(2)


def main():
    exe, root = sys.argv[1:3]
    s.SEASON, s.SEASON_NAME = 1, "Лето"
    server = Server(exe, root, ["--dispatcher", "Remote", "--dispatcher", "Второй"])
    if server.port is None:
        check("listening", False, "no port")
        server.finish()
        return
    accepted = struct.pack("<H", s.LOGIN).hex()
    local, got = console_login(server, "Anyone")
    check("any nick from this machine", got.hex() == accepted, got.hex())
    check("logged in as the dispatcher", server.wait_for("dispatcher Anyone (1) logged in from") is not None)

    source = other_address()
    if source is None:
        check("remote consoles (this machine has no other address)", True)
    else:
        stranger, got = console_login(server, "Stranger", source)
        check("a remote nick that is not listed", got.hex() == "0247" and stranger.ends(), got.hex())
        check("its refusal", server.wait_for("%s" % source) is not None and
              server.wait_for(": refused (a console that is not a dispatcher (--dispatcher))") is not None)
        for nick in ("Remote", "Второй"):
            listed, got = console_login(server, nick, source)
            check("the listed nick " + nick + " from elsewhere", got.hex() == accepted, got.hex())
        # The nick is compared exactly.
        other_case, got = console_login(server, "remote", source)
        check("a listed nick in other letters", got.hex() == "0247" and other_case.ends(), got.hex())
    server.type("quit")
    server.finish()


if __name__ == "__main__":
    main()

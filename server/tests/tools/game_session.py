#!/usr/bin/env python3
"""Runs tarvelo-server with two players, alice and bob, in the game on 127.0.0.1 and the dispatcher
at the server's console, with the independent coder.

usage: game_session.py SERVER ROOT SCENARIO

Prints one line per check, "ok <what>" or "bad <what>: <details>", then "exit <code>" and the
server's output after a line "--- server". Scenarios: game (their messages, the relays, junction
requests, cuts and couplings, signals), cargo (car_cargo for cars the train has not), senders (every
message that changes a train, from its driver and from another player), teleport (a driver's report
that jumps onto another player's train, and a couple from there), cut-cargo (cargo bodies through
a cut and a couple), stop-quit and stop-term (both in the game and a train moving when the server stops).
"""

import os
import signal
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_session as s  # noqa: E402
from server_session import Client, Server, check, package, packages_until, tags  # noqa: E402

SNAPSHOT, TRAIN_POS, JUNCTIONS, JUNCTION, JUNCTION_REQUEST = 0x4608, 0x4603, 0x4609, 0x460A, 0x4642
PLAYER_POS, CAR_LIGHT, STATE_REQUEST, JOINT_ACTION, CAR_ACTION = 0x462D, 0x4617, 0x4623, 0x461B, 0x4640
UNCOUPLE, COUPLE, TRAIN_ID, TRAIN_ASSIGN, TRAIN_STANDS, SIGNAL_HEAD = 0x460E, 0x460F, 0x4610, 0x4601, 0x4606, 0x460C
CAR_CARGO, SNAPSHOT_AGAIN, DERAIL, TRAIN_WAKE = 0x461C, 0x4703, 0x4636, 0x4641
CAR_STATE, SOUND_TRIGGER, SOUND_VALUES, SOUND_STATE = 0x463C, 0x4639, 0x463D, 0x463A
OBJECT_STATE, OBJECT_SOUND, TRAIN_INFO = 0x461D, 0x463F, 0x4605


def u32s(*values):
    return struct.pack("<%dI" % len(values), *values)


def with_speed(position, speed):
    """A train_pos body with another first-car speed."""
    return position[:4] + struct.pack("<f", speed) + position[8:]


def moved(position, metres):
    offset = struct.unpack_from("<f", position, 16)[0]
    return position[:16] + struct.pack("<f", offset + metres) + position[20:]


def without_last_car(position):
    count = struct.unpack_from("<I", position, 21)[0]
    size = (len(position) - 25) // count
    return position[:21] + struct.pack("<I", count - 1) + position[25:len(position) - size]


def car_light(train, on):
    """Its 33 bytes: train, car 0, light 0, on, and the light's state."""
    return u32s(train, 0, 0) + bytes([on]) + b"\0" * 20


def sound_head(train):
    """Train, car 0 and kind 3, which the car's sound bodies begin with."""
    return u32s(train, 0) + struct.pack("<H", 3)


def derail(train, car, cars=5):
    """Per-car flags with one derailed car, and that car's record."""
    flags = bytes(1 if i == car else 0 for i in range(cars))
    return u32s(train, cars) + flags + package(0x4638, u32s(car) + b"\0" * 67)


def camera(tile_x, tile_z, x, z):
    return b"\0" * 12 + struct.pack("<hhfff", tile_x, tile_z, x, 0.0, z) + b"\0" * 16


def nothing_between(sender, receiver, what):
    """The next package that `receiver` gets is the marker that `sender` sends now."""
    sender.send(package(OBJECT_STATE, b"mark"))
    got = receiver.package()
    check(what, got == (OBJECT_STATE, b"mark"), str(got))


def head_of(client, item):
    """The next signal_head of that item that the client gets."""
    for _ in range(50):
        got = client.package()
        if got is None or (got[0] == SIGNAL_HEAD and got[1][:4] == u32s(item)):
            return got
    return None


def ends_after_all(client):
    """True when the stream ends, whatever comes before its end."""
    try:
        while client.sock.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except OSError:
        return False


def first(world, tag, train=None):
    """The body of the world's first package with that tag (and that train id)."""
    for t, body in world:
        if t == tag and (train is None or body[:4] == u32s(train)):
            return body
    return None


def nested(data):
    out, pos = [], 0
    while pos + 6 <= len(data):
        tag, total = struct.unpack_from("<HI", data, pos)
        out.append((tag, data[pos + 6:pos + total]))
        pos += total
    return out


def join(server):
    """Train 1 (five cars) is alice's, train 2 bob's; both take the world. Returns the clients,
    alice's world and the answer's length."""
    answer_len = len(s.expected_answer(server, s.SEASON_NAME))
    alice, bob = Client(server.port), Client(server.port)
    alice.login("alice", answer_len)
    bob.login("bob", answer_len)
    server.type("add Demo_Goods Demo_Main")
    server.type("place Demo_Light 2 400 forward")
    server.type("assign 1 alice")
    server.type("assign 2 bob")
    server.wait_for("train 2 assigned to bob")
    for c in (alice, bob):
        c.package()  # the train_assign
        c.send(package(SNAPSHOT))
    world = packages_until(alice, SNAPSHOT)
    packages_until(bob, SNAPSHOT)
    return alice, bob, world, answer_len


def scenario_game(server):
    alice, bob, world, answer_len = join(server)
    position = first(world, TRAIN_POS, 1)
    check("her world holds train 1", position is not None)

    report = moved(with_speed(position, 0.0), 12.5)
    alice.send(package(TRAIN_POS, report))
    got = bob.package()
    check("her train_pos reaches bob byte for byte", got == (TRAIN_POS, report), str(got))
    server.type("trains")
    offset = struct.unpack_from("<f", report, 16)[0]
    check("the server's train moved", server.wait_for("node 2 at %.1f m" % offset) is not None, "%.1f" % offset)

    bob.send(package(TRAIN_POS, moved(report, 5)))
    alice.send(package(TRAIN_POS, without_last_car(moved(report, 5))))
    nothing_between(bob, alice, "bob's train_pos for her train reaches nobody")
    nothing_between(alice, bob, "a train_pos with a car missing reaches nobody")

    # A junction that no train stands on: the first that the request throws.
    junctions = nested(first(world, JUNCTIONS))
    thrown = None
    for _, body in junctions:
        node, branch = struct.unpack_from("<II", body)
        alice.send(package(JUNCTION_REQUEST, u32s(node, 1 - branch)))
        got = alice.package()
        if got == (JUNCTION, u32s(node, 1 - branch) + b"\0"):
            thrown = (node, 1 - branch)
            break
    check("a junction request throws it", thrown is not None, str(junctions))
    if thrown is None:
        server.type("quit")
        return
    node, branch = thrown
    got = bob.package()
    check("bob hears the junction", got == (JUNCTION, u32s(node, branch) + b"\0"), str(got))
    server.type("junction %d lock" % (node + 1))
    for c in (alice, bob):
        c.package()
    alice.send(package(JUNCTION_REQUEST, u32s(node, 1 - branch)))
    got = alice.package()
    check("a locked junction answers her alone", got == (JUNCTION, u32s(node, branch) + b"\1"), str(got))
    check("the refusal is logged", server.wait_for("junction %d refused to alice (locked)" % (node + 1)) is not None)
    nothing_between(alice, bob, "bob hears nothing of the refusal")
    server.type("junction %d unlock" % (node + 1))
    for c in (alice, bob):
        c.package()
    listed = (package(JUNCTION, u32s(node, 1 - branch)) + package(TRAIN_POS, report) +
              package(JUNCTION, u32s(node, branch)))
    alice.send(package(JUNCTIONS, listed))
    alice.package()
    alice.package()
    got = [bob.package(), bob.package()]
    check("a junctions list throws both in order", got == [(JUNCTION, u32s(node, 1 - branch) + b"\0"),
                                                          (JUNCTION, u32s(node, branch) + b"\0")], str(got))
    nothing_between(alice, bob, "the listed train_pos is not handled")

    alice.send(package(PLAYER_POS, bytes(range(1, 61))))
    got = bob.package()
    nick = "alice".encode("utf-16-le")
    check("player_pos of 60 bytes reaches bob as 128", got is not None and got[0] == PLAYER_POS and
          len(got[1]) == 128 and got[1][:44] == u32s(1) + bytes(range(5, 45)) and
          got[1][44:] == nick + b"\0" * (84 - len(nick)), str(got))

    light = car_light(1, True)
    bob.send(package(PLAYER_POS, camera(3, 0, 0.0, -900.0)))  # about 6 km east of the line
    alice.package()
    alice.send(package(CAR_LIGHT, light))
    nothing_between(alice, bob, "her car_light is withheld from bob's camera far away")
    ask = u32s(0, 1)
    bob.send(package(STATE_REQUEST, ask))
    got = alice.package()
    check("bob's state_request reaches her unchanged", got == (STATE_REQUEST, ask), str(got))
    alice.send(package(CAR_LIGHT, light))
    got = bob.package()
    check("then her car_light reaches him", got == (CAR_LIGHT, light), str(got))

    alice.send(package(TRAIN_STANDS, u32s(1)))
    got = [bob.package(), bob.package()]
    check("her train stands for bob", [p[0] if p else None for p in got] == [TRAIN_STANDS, TRAIN_POS], str(got))
    alice.send(package(UNCOUPLE, u32s(1, 3, 100000) + b"\0"))
    got = alice.package()
    check("she gets the new id", got == (TRAIN_ID, u32s(100000, 3)), str(got))
    got = [bob.package(), bob.package()]
    check("bob gets the cut and the part's position",
          got[0] == (UNCOUPLE, u32s(1, 3, 3) + b"\0") and got[1] is not None and got[1][0] == TRAIN_POS and
          got[1][1][:4] == u32s(3), str(got))
    check("the cut is logged", server.wait_for("train 1 cut at car 3: part 3 (alice)") is not None)
    alice.send(package(COUPLE, u32s(1, 3) + b"\0\1"))
    got = [bob.package(), bob.package()]
    check("bob gets the couple, then train 1's position",
          got[0] == (COUPLE, u32s(1, 3) + b"\0\1") and got[1] is not None and got[1][0] == TRAIN_POS and
          got[1][1][:4] == u32s(1), str(got))
    server.type("trains")
    server.wait_for("train 1 took in train 3 (alice)")
    server.type("status")
    server.wait_for("; trains: ")
    check("no train 3 any more", not any(line.startswith("3 №") for line in server.out), "\n".join(server.out))

    items = nested(first(world, 0x460B))
    item = struct.unpack_from("<I", items[0][1])[0] if items else None
    check("a signal item", item is not None)
    for word, flag in (("stop", 0.0), ("auto", 1.0)):
        server.type("signal %d %s" % (item, word))
        got = head_of(bob, item)
        check("signal %s: automatic flag %.1f" % (word, flag), got is not None and
              got[1][:4] == u32s(item) and struct.unpack_from("<f", got[1], 18)[0] == flag, str(got))

    alice.send(package(TRAIN_POS, with_speed(report, 3.0)))
    bob.package()
    alice.sock.close()
    got = packages_until(bob, TRAIN_STANDS)[-1]
    check("her moving train stands for bob when she leaves", got == (TRAIN_STANDS, u32s(1)), str(got))
    again = Client(server.port)
    again.login("alice", answer_len)
    got = again.package()
    check("at her next login train_assign comes first", got is not None and got[0] == TRAIN_ASSIGN and
          got[1][:4] == u32s(1), str(got))
    again.send(package(SNAPSHOT))
    world = packages_until(again, SNAPSHOT)
    check("and the world at once", tags(world)[0] == "4600" and tags(world)[-1] == "4608", str(tags(world)))
    server.type("quit")


def at_node(position, node, offset):
    """A train_pos body of the same train and cars placed elsewhere."""
    return position[:12] + struct.pack("<If", node, offset) + position[20:]


def scenario_teleport(server):
    """Alice reports her train beside bob's in one jump, then asks to couple it."""
    alice, bob, world, _ = join(server)
    position = first(world, TRAIN_POS, 1)
    bob_position = first(world, TRAIN_POS, 2)
    check("both trains are in the world", position is not None and bob_position is not None)
    node, offset = struct.unpack_from("<If", bob_position, 12)
    alice.send(package(TRAIN_POS, at_node(with_speed(position, 0.0), node, offset - 20.0)))
    nothing_between(alice, bob, "her jump reaches nobody")
    check("the jump is logged", server.wait_for("train 1 position refused: ") is not None, "\n".join(server.out))
    alice.send(package(TRAIN_POS, at_node(with_speed(position, 0.0), node, offset - 30.0)))
    alice.send(package(COUPLE, u32s(1, 2) + b"\0\1"))
    alice.send(package(COUPLE, u32s(1, 2) + b"\1\0"))
    nothing_between(alice, bob, "nor does her couple from there")
    check("the couple is refused",
          server.wait_for("train 1 did not take in train 2: no way of 50 m joins them (alice)") is not None,
          "\n".join(server.out))
    check("the jump is logged once", sum("position refused" in line for line in server.out) == 1,
          "\n".join(server.out))
    for bad, what in ((at_node(position, 4294967295, 0.0), "a node that is not there"),
                      (at_node(with_speed(position, 1e30), struct.unpack_from("<I", position, 12)[0],
                               struct.unpack_from("<f", position, 16)[0]), "a speed of 1e30")):
        alice.send(package(TRAIN_POS, bad))
        nothing_between(alice, bob, "%s reaches nobody" % what)
    report = moved(with_speed(position, 0.0), 3.0)
    alice.send(package(TRAIN_POS, report))
    got = bob.package()
    check("a report near the last one is taken", got == (TRAIN_POS, report), str(got))
    server.type("status")
    server.wait_for("; trains: ")
    check("bob keeps his train", any("trains: 2" in line for line in server.out), "\n".join(server.out))
    server.type("quit")


def scenario_cargo(server):
    alice, bob, world, answer_len = join(server)
    # Car indices 0 to 999 of her five-car train, well within the flood limit; her world request
    # after them is answered once all are handled.
    alice.send(b"".join(package(CAR_CARGO, u32s(1, car, 7 * car)) for car in range(1000)) + package(SNAPSHOT))
    got = packages_until(alice, SNAPSHOT_AGAIN)
    check("all handled", got and got[-1] == (SNAPSHOT_AGAIN, b""), str(got[-1:]))
    carol = Client(server.port)
    carol.login("carol", answer_len)
    server.type("place Demo_Light 4 100 back")
    server.type("assign 3 carol")
    server.wait_for("train 3 assigned to carol")
    carol.package()  # the train_assign
    carol.send(package(SNAPSHOT))
    kept = [body for tag, body in packages_until(carol, SNAPSHOT) if tag == CAR_CARGO and body[:4] == u32s(1)]
    check("the next world keeps one body per car", kept == [u32s(1, car, 7 * car) for car in range(5)],
          "%d bodies: %s" % (len(kept), [b.hex() for b in kept[:8]]))
    server.type("quit")


def world_of_a_newcomer(server, answer_len, nick, train):
    """The world of a new player given the next train placed, which takes the lowest free id."""
    newcomer = Client(server.port)
    newcomer.login(nick, answer_len)
    server.type("place Demo_Light 4 100 back")
    server.type("assign %d %s" % (train, nick))
    server.wait_for("train %d assigned to %s" % (train, nick))
    newcomer.package()  # the train_assign
    newcomer.send(package(SNAPSHOT))
    return newcomer, packages_until(newcomer, SNAPSHOT)


def cargo_of(world):
    """(train, car, the rest of the body) of every car_cargo of a world."""
    return [struct.unpack_from("<II", body) + (body[8:],) for tag, body in world if tag == CAR_CARGO]


def scenario_senders(server):
    """One row per message that changes a train: alice's own about her train 1 is taken and relayed
    to bob; bob's about her train is dropped, twice, with one log line."""
    alice, bob, world, answer_len = join(server)
    position = with_speed(first(world, TRAIN_POS, 1), 0.0)
    cut = u32s(1, 3, 100000) + b"\0"
    # name, tag, her body, what bob gets of it, the packages after it for bob and for her, bob's body
    rows = [
        ("train_pos", TRAIN_POS, moved(position, 2), None, 0, 0, moved(position, 4)),
        ("train_stands", TRAIN_STANDS, u32s(1), None, 1, 0, u32s(1)),
        ("derail", DERAIL, derail(1, 2), None, 0, 0, derail(1, 4)),
        ("car_cargo", CAR_CARGO, u32s(1, 3, 0xA11CE), None, 0, 0, u32s(1, 3, 0xB0B)),
        ("car_light", CAR_LIGHT, car_light(1, True), None, 0, 0, car_light(1, False)),
        ("car_state", CAR_STATE, u32s(1, 0) + b"\0" * 12, None, 0, 0, u32s(1, 0) + b"\1" * 12),
        ("sound_trigger", SOUND_TRIGGER, sound_head(1) + struct.pack("<HII", 1, 2, 0), None, 0, 0,
         sound_head(1) + struct.pack("<HII", 1, 3, 0)),
        ("sound_values", SOUND_VALUES, sound_head(1) + b"\0" * 40, None, 0, 0, sound_head(1) + b"\1" * 40),
        ("sound_state", SOUND_STATE, sound_head(1) + b"\0" * 40 + u32s(0), None, 0, 0,
         sound_head(1) + b"\1" * 40 + u32s(0)),
        ("train_wake", TRAIN_WAKE, u32s(1), None, 0, 0, u32s(1)),
        ("uncouple", UNCOUPLE, cut, (UNCOUPLE, u32s(1, 3, 3) + b"\0"), 1, 1, cut),
        ("couple", COUPLE, u32s(1, 3) + b"\0\1", None, 1, 0, u32s(1, 3) + b"\0\1"),
    ]
    for name, tag, hers, relayed, bob_after, her_after, his in rows:
        if tag == COUPLE:  # before hers takes train 3 in
            bob.send(package(tag, his) + package(tag, his))
            nothing_between(bob, alice, "%s: his for her train reaches nobody" % name)
        alice.send(package(tag, hers))
        for _ in range(her_after):
            alice.package()
        got = bob.package()
        check("%s: hers reaches bob" % name, got == (relayed or (tag, hers)), str(got))
        for _ in range(bob_after):
            bob.package()
        if tag != COUPLE:
            bob.send(package(tag, his) + package(tag, his))
            nothing_between(bob, alice, "%s: his for her train reaches nobody" % name)
    server.type("status")
    server.wait_for("; trains: ")
    for name, tag, *_ in rows:
        line = "user bob: 0x%04X %s for train 1 dropped (not its driver)" % (tag, name)
        found = [out for out in server.out if out.endswith(line)]
        check("%s: one log line" % name, len(found) == 1, "\n".join(server.out))

    # A standing train that nobody drives is woken by whoever runs into it, once.
    server.type("place Demo_Light 2 100 back")
    server.wait_for("placed at node 2")
    for c in (alice, bob):
        packages_until(c, TRAIN_STANDS)  # its train_add, position and stands
    bob.send(package(TRAIN_WAKE, u32s(3)))
    got = [alice.package(), alice.package()]
    check("train_wake: bob's for a train nobody drives wakes it for her",
          [p[0] if p else None for p in got] == [TRAIN_INFO, TRAIN_WAKE] and got[0][1][:4] == u32s(3) and
          got[1][1] == u32s(3), str(got))
    got = bob.package()
    check("and for him", got is not None and got[0] == TRAIN_INFO and got[1][:4] == u32s(3), str(got))
    # A train that is not there: nothing reaches anybody, and nobody is said not to drive it (from
    # her, whose refusals of these were not logged yet).
    alice.send(package(TRAIN_WAKE, u32s(77)) + package(CAR_CARGO, u32s(77, 0, 1)))
    nothing_between(alice, bob, "train_wake and car_cargo for a train that is not there reach nobody")
    # A new status answer: the lines before it are all read.
    answers = sum("; trains: " in out for out in server.out)
    server.type("status")
    end = time.time() + 10
    while sum("; trains: " in out for out in server.out) == answers and time.time() < end:
        server.next_line(end - time.time())
    check("and leave no log line", not [out for out in server.out if "for train 77" in out], "\n".join(server.out))
    # Bodies the server does not read: anybody's reach the others as they came.
    for tag in (JOINT_ACTION, OBJECT_STATE, OBJECT_SOUND, CAR_ACTION):
        bob.send(package(tag, b"gate"))
        got = alice.package()
        check("0x%04X from anybody reaches the others" % tag, got == (tag, b"gate"), str(got))

    _, world = world_of_a_newcomer(server, answer_len, "carol", 4)
    check("the world keeps her cargo alone, back on car 3 after the cut and the couple",
          cargo_of(world) == [(1, 3, u32s(0xA11CE))], str(cargo_of(world)))
    check("and her derailment", first(world, DERAIL, 1) == derail(1, 2), str(first(world, DERAIL, 1)))
    server.type("quit")


def scenario_cut_cargo(server):
    """Cargo on cars 1 and 4 of her five-car train 1, a cut at car 3, then the couple back."""
    alice, bob, world, answer_len = join(server)
    for car in (1, 4):
        alice.send(package(CAR_CARGO, u32s(1, car, 10 * car)))
        bob.package()
    alice.send(package(UNCOUPLE, u32s(1, 3, 100000) + b"\0"))
    got = alice.package()
    check("the cut part is train 3", got == (TRAIN_ID, u32s(100000, 3)), str(got))
    carol, world = world_of_a_newcomer(server, answer_len, "carol", 4)
    check("the cargo of car 1 stays, that of car 4 is car 1 of the cut part",
          cargo_of(world) == [(1, 1, u32s(10)), (3, 1, u32s(40))], str(cargo_of(world)))
    alice.send(package(COUPLE, u32s(1, 3) + b"\0\1"))
    server.wait_for("train 1 took in train 3 (alice)")
    carol.sock.close()
    server.wait_for("user carol left")
    again = Client(server.port)
    again.login("carol", answer_len)
    again.package()  # the train_assign
    again.send(package(SNAPSHOT))
    world = packages_until(again, SNAPSHOT)
    check("coupled back, car 4 has its cargo again",
          cargo_of(world) == [(1, 1, u32s(10)), (1, 4, u32s(40))], str(cargo_of(world)))
    server.type("quit")


def scenario_stop(server, how):
    alice, bob, world, _ = join(server)
    alice.send(package(TRAIN_POS, with_speed(first(world, TRAIN_POS, 1), 4.0)))
    check("a train moves", bob.package() is not None)
    if how == "quit":
        server.type("quit")
    else:
        server.proc.send_signal(signal.SIGTERM)
    check("both streams end", ends_after_all(alice) and ends_after_all(bob))


def main():
    exe, root, name = sys.argv[1:4]
    s.SEASON, s.SEASON_NAME = 1, "Лето"
    server = Server(exe, root, [])
    if server.port is None:
        check("listening", False, "no port")
    elif name == "game":
        scenario_game(server)
    elif name == "cargo":
        scenario_cargo(server)
    elif name == "teleport":
        scenario_teleport(server)
    elif name == "senders":
        scenario_senders(server)
    elif name == "cut-cargo":
        scenario_cut_cargo(server)
    elif name == "stop-quit":
        scenario_stop(server, "quit")
    elif name == "stop-term":
        scenario_stop(server, "term")
    server.finish()


if __name__ == "__main__":
    main()

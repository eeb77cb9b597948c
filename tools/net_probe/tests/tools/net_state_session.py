#!/ usr / bin / env python3
"""The look of a player's train in a network game on the demo: tarvelo-server, tarvelo-net-probe
as alice (train 1) and as bob (train 2), and a test client eve written from the message layouts,
who gets everything the server relays.

usage: net_state_session.py PROGRAM SERVER ROOT WORK

Prints one line per check, "ok <what>" or "bad <what>: <details>".
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import net_session_kit as kit  # noqa: E402
from net_session_kit import InGame, answer_len, check, start_demo_game, starts_with  # noqa: E402

CAR_STATE, SOUND_STATE, STATE_REQUEST = 0x463C, 0x463A, 0x4623
CARS = 5  # Demo_Goods


class Eve(InGame):
    """A player in the game whose packages are read by a thread of their own."""

    def __init__(self, port, answer_len):
        super().__init__(port, "eve", answer_len)

    def drain(self, wait=0.3, until=None, limit=10.0):
        """The packages that came so far, after a little wait for those on their way; with `until`,
        those that came until it holds for them or `limit` seconds pass."""
        time.sleep(wait)
        taken = super().drain()
        end = time.time() + limit
        while until is not None and not until(taken) and time.time() < end:
            time.sleep(0.05)
            taken += super().drain()
        return taken


def car_states(packages, train):
    """car index -> (traction, pantographs, running) of the last car_state of the train."""
    states = {}
    for tag, body in packages:
        if tag == CAR_STATE and len(body) == 20:
            t, car, traction, _, _, _, panto, running = struct.unpack("<IIBIIBBB", body)
            if t == train:
                states[car] = (traction, panto, running)
    return states


def sound_states(packages, train):
    """The car index of each sound_state of the train, in order."""
    return [struct.unpack("<II", body[:8])[1] for tag, body in packages
            if tag == SOUND_STATE and len(body) >= 8 and struct.unpack("<I", body[:4])[0] == train]


class Player(kit.Player):
    """A probe, asked one request at a time; the lines before each answer are kept."""

    def is_answer(self, line):
        return starts_with("ran " if line.startswith("run ") else line.split()[0] + " ")


def power(alice, car):
    """(kind, pantographs, running) as alice's probe shows car `car` of train 1."""
    f = alice.ask("power 1 %d" % car).split()
    if len(f) != 11 or f[3] != "kind":
        return None
    return int(f[4]), int(f[6]), int(f[8])


def main():
    exe, server_exe, root, work = sys.argv[1:5]
    server, address = start_demo_game(server_exe, root)
    if server is None:
        return
    server.type("place Demo_Light 2 150 forward")
#Eve gets the world only with a train of her own : train 3.
    eve = Eve(server.port, answer_len(server))
    check("eve is in the game", eve.enter(server, 3) is not None, " / ".join(server.out[-5:]))

    alice = Player(exe, work, "alice", address, root)
    check("alice plays", alice.plays(server, 1), " / ".join(alice.probe.out))
    alice.ask("run 1")
    check("train 1 is alice's", any("is ours: driven here, %d cars" % CARS in l for l in alice.probe.out),
          " / ".join(alice.probe.out))
    first = car_states(eve.drain(until=lambda p: len(car_states(p, 1)) == CARS), 1)
    shown = [power(alice, car) for car in range(CARS)]
    check("each car's state carries what power shows", sorted(first) == list(range(CARS)) and
          all(first[car] == shown[car] for car in range(CARS)), "eve %s, power %s" % (first, shown))
    check("a car past the train has no power line", alice.ask("power 1 %d" % CARS) == "power 1 %d none" % CARS,
          alice.probe.out[-1])

#Bob's placement of train 1 asks for its look; alice answers on her next frames.
    bob = Player(exe, work, "bob", address, root)
    check("bob plays", bob.plays(server, 2), " / ".join(bob.probe.out))
    bob.ask("run 0.2")
    alice.ask("run 1")
    answer = eve.drain(until=lambda p: len(car_states(p, 1)) == CARS and len(sound_states(p, 1)) == CARS)
    states, sounds = car_states(answer, 1), sound_states(answer, 1)
    check("alice answers with every car's state and one sound state per car",
          sorted(states) == list(range(CARS)) and sorted(sounds) == list(range(CARS)),
          "car states %s, sound states %s" % (sorted(states), sounds))
    bob.ask("run 1")
    cars = [bob.ask("car 1 %d" % car).split() for car in range(CARS)]
    check("bob's copy of each car has its sound values and alice's pantographs",
          all(len(c) > 8 and c[3] == "panto" and c[4] == str(shown[i][1]) and c[7:9] == ["values", "1"]
              for i, c in enumerate(cars)), " / ".join(" ".join(c) for c in cars) + " (power %s)" % shown)

#Many requests at once : answered at most twice, at once and once more two seconds on.
    for _ in range(10):
        eve.send(STATE_REQUEST, struct.pack("<IIII", 2, 1, 0, 0))
    alice.ask("run 3")
    flood = sound_states(eve.drain(wait=1.0), 1)
    check("a flood of requests is answered at most twice", len(flood) in (CARS, 2 * CARS), "%d sound states" %
          len(flood))

    server.type("quit")
    server.proc.wait(timeout=10)
    for p in (alice, bob):
        code, _, err = p.probe.finish()
        check(p.nick + " ends with 0", code == 0, err[-500:])


if __name__ == "__main__":
    main()

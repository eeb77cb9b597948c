#!/usr/bin/env python3
"""The road traffic's car type choices, written from their description alone.

usage: road_car_choices.py SEED COUNT WEIGHT...

Prints COUNT chosen type indices, one a line; each choice counts as a car made of its type.
"""
import sys

MODULUS = 2147483647


def main():
    state, count = int(sys.argv[1]), int(sys.argv[2])
    spread = [float(w) for w in sys.argv[3:]]
    made = [0] * len(spread)

    def draw():
        nonlocal state
        state = state * 48271 % MODULUS
        return state

    for _ in range(count):
        weights = [w / (m + 1) for w, m in zip(spread, made)]
        total = sum(weights)
        if total != 1:
            weights = [w / total for w in weights]
        while True:
            r1 = draw()
            r2 = draw()
            x = (r2 - 1) * 2147483646 + (r1 - 1)
            if x < 511 * 2 ** 53:
                break
        u = (x // 511) / 2.0 ** 53
        chosen = len(spread) - 1
        cumulative = 0.0
        for i in range(len(spread) - 1):
            cumulative += weights[i]
            if u <= cumulative:
                chosen = i
                break
        made[chosen] += 1
        print(chosen)


main()

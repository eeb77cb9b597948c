#!/usr/bin/env python3
"""Writes the demo installation with its line and its siding run on for some kilometres of plain
track: room for a couple of hundred light engines, for the server's load benchmark.

usage: make_long_demo_root.py OUT_FOLDER
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo"))
import make_demo_root as demo  # noqa: E402
from demo_gen import layout  # noqa: E402

EXTRA = 30  # 100 m sections added to each of the two ends


class LongLayout(layout.Layout):
    def __init__(self):
        super().__init__()
        line, siding = self.vectors[9], self.vectors[11]
        self.vectors[9] = layout.VectorNode(9, line.start, line.sections[:-1] + [1] * EXTRA + line.sections[-1:],
                                            switches=line.switches)
        self.ends[10] = self.vectors[9].end
        self.vectors[11] = layout.VectorNode(11, siding.start, siding.sections + [1] * EXTRA, switches=siding.switches)
        self.ends[12] = self.vectors[11].end


if __name__ == "__main__":
    demo.Layout = LongLayout
    sys.exit(demo.main(sys.argv))

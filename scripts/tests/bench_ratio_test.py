#!/usr/bin/env python3
"""scripts/bench's verdicts on two cases timed in turn: a load that comes halfway through a run
slows both sides of each repetition alike, and must not part their ratio as it parts their
medians; cases of two benchmarks keep the ratio of their medians."""
import importlib.machinery
import importlib.util
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
loader = importlib.machinery.SourceFileLoader("bench", os.path.join(ROOT, "scripts", "bench"))
spec = importlib.util.spec_from_loader("bench", loader)
bench = importlib.util.module_from_spec(spec)
loader.exec_module(bench)


def main():
    failures = []
    # Twelve repetitions, ours equal to the anchor in each but the sixth, where the machine
    # slowed by half within the repetition, after the anchor's turn: the medians read 1.2x.
    runs = {"case": []}
    for i in range(12):
        anchor = 150.0 if i >= 6 else 100.0
        ours = 150.0 if i >= 5 else 100.0
        runs["case"].append({"ours_ns": ours, "anchor_ns": anchor, "real_time": 1.0, "time_unit": "ns"})
    medians = [statistics.median([r[k] for r in runs["case"]]) for k in ("ours_ns", "anchor_ns")]
    if abs(medians[0] / medians[1] - 1.2) > 1e-9:
        failures.append(f"the fixture's medians read {medians[0] / medians[1]}, not 1.2")
    paired = bench.paired_ratio(runs, "case[ours_ns]", "case[anchor_ns]")
    if paired is None or abs(paired - 1.0) > 1e-9:
        failures.append(f"paired ratio {paired}, not 1.0")
    for kind, bound, ok in (("ratio", 1.1, True), ("ratio", 0.99, False), ("speedup", 1.01, False), ("percent", 0.0, True)):
        aim = bench.Aim("p", "case[ours_ns]", "case[anchor_ns]", kind, bound, "", 1)
        shown, met = bench.judge(aim, 999.0, 1.0, paired)
        if met != ok:
            failures.append(f"{kind} {bound}: judged {shown} {'met' if met else 'missed'}")
    # Two benchmarks, or a case's time: no pairing, the medians' ratio stands.
    for ours, anchor in (("case[ours_ns]", "other[anchor_ns]"), ("case", "case[anchor_ns]")):
        if bench.paired_ratio(runs, ours, anchor) is not None:
            failures.append(f"{ours} against {anchor} paired")
    aim = bench.Aim("p", "a", "b", "ratio", 1.1, "", 1)
    if bench.judge(aim, 120.0, 100.0) != ("1.20x", False):
        failures.append("the medians' ratio is not judged when nothing pairs")
    # A repetition without the counter (a run cut short) leaves the medians' ratio to judge.
    runs["case"].append({"ours_ns": 1.0, "real_time": 1.0})
    if bench.paired_ratio(runs, "case[ours_ns]", "case[anchor_ns]") is not None:
        failures.append("a repetition lacking a counter still paired")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""scripts/check-train-view on a copy of the tree: the copy passes, and each way of reaching into
the train view that a change could bring in is named with its file and line.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
CHECK = ROOT / 'scripts' / 'check-train-view'
ENGINEER_HEADER = 'viewer/train/include/tarvelo/viewer/train/cabs/engineer.h'

# (what is added or changed, the file, its text, what the check must say)
CASES = [
    ('a family member defined in another folder', 'viewer/train/src/cabs/walk_more.cpp',
     'void Engineer::walk_more() {}\n', 'viewer/train/src/cabs/walk_more.cpp:1: Engineer defined outside '
     'viewer/train/src/engineer/'),
    ('the test seam in the view\'s own code', 'viewer/train/src/sounds/seated_sound.cpp',
     '\nvoid f(TrainModel& m) { m.engineer.state_for_tests().mode = kEngineerSeated; }\n',
     'viewer/train/src/sounds/seated_sound.cpp:2: a test seam outside the tests, the probe and the benchmarks'),
    ('the first Unit by its index', 'viewer/scenes/src/first.cpp', 'auto& u = view.units[0];\n',
     'viewer/scenes/src/first.cpp:1: units[0] where player_unit() serves'),
]


def check(root):
    r = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def copy_tree(to):
    for folder in ('viewer', 'tools/train_probe', 'bench/viewer'):
        shutil.copytree(ROOT / folder, to / folder, ignore=shutil.ignore_patterns('*.png', '*.ppm', '*.wav'))


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix='tarvelo-check-train-view-') as folder:
        root = pathlib.Path(folder)
        copy_tree(root)
        code, out = check(root)
        if code != 0:
            failures.append('the tree as it is fails:\n' + out)
        for what, relative, text, said in CASES:
            path = root / relative
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding='utf-8')
            code, out = check(root)
            if code == 0 or said not in out:
                failures.append(f'{what}: exit {code}, expected "{said}" in:\n{out}')
            path.unlink()
        # The engineer's record made public again.
        header = root / ENGINEER_HEADER
        kept = header.read_text(encoding='utf-8')
        header.write_text(kept.replace('private:', 'public:').replace(': private EngineerState', ': public EngineerState'),
                          encoding='utf-8')
        code, out = check(root)
        if code == 0 or f'{ENGINEER_HEADER}: Engineer without a private part' not in out:
            failures.append(f'a public engineer record: exit {code}:\n{out}')
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


sys.exit(main())

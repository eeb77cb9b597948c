#!/usr/bin/env python3
"""scripts/check-deps on a built tree: a package that the build needs but bootstrap's list lacks
is named with the header that needs it, and the real list passes.

usage: check_deps_test.py BUILD_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHECK = os.path.join(ROOT, "scripts", "check-deps")


def check(build, bootstrap):
    r = subprocess.run([sys.executable, CHECK, "--bootstrap", bootstrap, build], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


def main():
    build = sys.argv[1]
    real = os.path.join(ROOT, "scripts", "bootstrap")
    text = open(real, encoding="utf-8").read()
    failures = []

    code, out = check(build, real)
    if code != 0:
        failures.append("the real list fails:\n" + out)

    # Without the X11 extension headers' package (and without the package that depends on it).
    lacking = re.sub(r"\blibxrandr-dev\b", "", text)
    lacking = re.sub(r"\blibx11-dev\b", "", lacking)
    with tempfile.NamedTemporaryFile("w", suffix=".bootstrap", delete=False) as f:
        f.write(lacking)
    try:
        code, out = check(build, f.name)
    finally:
        os.unlink(f.name)
    named = [line for line in out.splitlines()
             if "/X11/extensions/Xrandr.h (used by the build" in line
             and line.endswith("is from the Debian package libxrandr-dev, which scripts/bootstrap does not install")]
    if code != 1 or not named:
        failures.append("a list without libxrandr-dev gave exit %d:\n%s" % (code, out))

    code, out = check(build, "/nonexistent/bootstrap")
    if code == 0:
        failures.append("a missing list passed")

    for text in failures:
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

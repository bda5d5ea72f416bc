#!/usr/bin/env python3
"""The window soak: the real program in a window (OpenGL; under Xvfb on a machine without a
screen) playing level 1 and then 50 more level starts (tests/e2e/data/fifty_levels.txt, through
the skip-level button and its rewarded video), with the program's resident memory read after each
level start. Reports it after 5 and after 50 levels and their ratio, beside the goals (within 1.2x
of the fifth level's, under 200 MiB), with one malloc arena (MALLOC_ARENA_MAX=1) or glibc's
default. Needs DISPLAY (scripts/bench starts a private Xvfb).

    bench/window_soak.py [--velmora build/desktop/velmora] [--assets build/assets]
                         [--glibc-arenas]
"""
import argparse
import os
import subprocess
import sys
import tempfile

from soak import rss_mib  # the resident-memory reading the headless soak takes too

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SCRIPT = os.path.join(ROOT, "tests", "e2e", "data", "fifty_levels.txt")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--velmora", default=os.path.join(ROOT, "build", "desktop", "velmora"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "build", "assets"))
    ap.add_argument("--glibc-arenas", action="store_true",
                    help="glibc's default malloc arenas instead of one")
    args = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("window soak: no DISPLAY; not measured")
        return 0

    # Each level start (the skip button's tap and its wait) is followed by a `scene` line, which
    # the program prints when it gets there: the memory is read then.
    lines = []
    with open(SCRIPT) as f:
        script = [l.rstrip("\n") for l in f if l.strip() and not l.startswith("#")]
    for i, line in enumerate(script):
        lines.append(line)
        if line == "wait 4.6" and i > 0 and script[i - 1] == "tap 155 1280":
            lines.append("scene")
    with tempfile.TemporaryDirectory(prefix="velmora-window-soak-") as tmp:
        path = os.path.join(tmp, "soak.txt")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        env = dict(os.environ)
        if args.glibc_arenas:
            env.pop("MALLOC_ARENA_MAX", None)
        else:
            env["MALLOC_ARENA_MAX"] = "1"
        proc = subprocess.Popen(
            [args.velmora, "--assets", args.assets, "--data-dir", os.path.join(tmp, "data"),
             "--now", "1800000000", "--window-script", path,
             "--frame-stats", os.path.join(tmp, "frames.txt")],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        marks = []
        for line in proc.stdout:
            if "\t" not in line:
                marks.append(rss_mib(proc.pid))
        err = proc.stderr.read()
        proc.wait()
    marks = [m for m in marks if m is not None]
    arenas = "glibc's default arenas" if args.glibc_arenas else "one malloc arena"
    if len(marks) < 50:
        sys.stderr.write(err)
        print("window soak: only %d level starts seen (exit %d)" % (len(marks), proc.returncode))
        return 1
    after5, after50 = marks[4], marks[49]
    print("window soak (%s): RSS after level starts 1..50: %s" %
          (arenas, " ".join("%.0f" % m for m in marks)))
    for l in err.splitlines():
        if "decoded pictures" in l or "quads" in l:
            print("window soak: " + l)
    ok = after50 <= 1.2 * after5 and after50 < 200
    print("window soak (%s): after 5 levels %.1f MiB, after 50 %.1f MiB, ratio %.2f (goal <= 1.2, "
          "and under 200 MiB): %s" % (arenas, after5, after50, after50 / after5,
                                      "met" if ok else "NOT MET"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

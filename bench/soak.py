#!/usr/bin/env python3
"""The memory soak: one script-mode run of the real program through every level of every theme
(30 levels of each of the 16 themes, by the skip-level button and its rewarded video) and all 90
daily levels (thirty days, each level's ten objects found), with the program's resident memory
sampled as it goes. Fails when the memory grows past start-up by more than the picture budget,
the texture bound and a fixed allowance together, when it still grows once the caches are full,
or when a theme or a day was not reached. The program runs with MALLOC_ARENA_MAX=1, so the figure
is the game's memory rather than glibc's spare arenas of the decoding threads (about 40 MiB more;
--glibc-arenas runs with glibc's default to show them).

    bench/soak.py [--velmora build/desktop/velmora] [--assets build/assets] [--draw]
                  [--glibc-arenas]

--draw takes a screenshot of every level, so pictures are drawn and textures made as in a window.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "data"))
import make_thirty_days as days  # noqa: E402  (the daily layout table and the calendar's buttons)

THEMES = 16
LEVELS = 30
PICTURE_BUDGET_MIB = 12  # desktop/session.cpp: kImageBudgetBytes, three screens
TEXTURE_BOUND_MIB = 12   # SdlRenderer's texture budget, three screens
# Beside both: the frame and a screenshot's encoding, fonts, the store, the allocator's spare.
FIXED_MIB = 48
# The 90 daily levels, after 480 levels of the themes have filled the caches, may add this much.
STEADY_MIB = 16
TAB_Y = 1116             # the theme tabs: 240 wide, 20 apart, the strip 4180 long
STRIP_END = 20 + THEMES * 260 - 768


def theme_script(draw, shots):
    say = []
    for theme in range(1, THEMES + 1):
        # Drags start in the gap between the second and third tab and move the strip 520
        # points (two tabs); the scroll view has no fling, so the strip stops where the finger
        # does (and springs back at its end).
        drags = max(0, (theme - 2) // 2)
        for _ in range(drags):
            say.append("drag 530 %d 10 %d 0.5" % (TAB_Y, TAB_Y))
            say.append("wait 0.6")
        x = 140 + 260 * (theme - 1) - min(520 * drags, STRIP_END)
        say.append("tap %d %d" % (x, TAB_Y))
        say.append("wait 0.5")
        say.append("tap 210 886")
        say.append("wait 9")
        for level in range(1, LEVELS + 1):
            if draw:
                say.append("screenshot %s" % os.path.join(shots, "t%d_%d.png" % (theme, level)))
            if level < LEVELS:
                say.append("tap 155 1280")
                say.append("wait 0.2")
                say.append("video")
                say.append("wait 1.5")
        # Pause, then its Level button: the exit overlay ends on the themes.
        say.append("tap 668 1280")
        say.append("wait 0.5")
        say.append("tap 584 633")
        say.append("wait 8.5")
        say.append("scene")
    return say


def daily_script(draw, shots):
    layouts = days.daily_layouts()
    cx, cy = days.CX, days.CY
    menu_y = 180 * days.H / 1024
    challenge = (days.W - 140, menu_y)
    # The themes' home button, top left; the menu takes taps 2.5 s after it is built.
    say = ["tap 100 1266", "wait 3", "scene"]
    for day in range(1, 31):
        if day > 1:
            say.append("advance-clock 86400")
        say.append("tap %s %s" % (days.fmt(challenge[0]), days.fmt(challenge[1])))
        say.append("wait 0.3")
        bx, by = days.day_button(day)
        say.append("tap %s %s" % (days.fmt(bx), days.fmt(by)))
        say.append("wait 0.8")
        for k in range(3):
            level = 3 * day - 2 + k
            if draw:
                say.append("screenshot %s" % os.path.join(shots, "d%d.png" % level))
            for dx, dy in layouts[level - 1]:
                say.append("tap %s %s" % (days.fmt(cx + dx), days.fmt(cy + dy)))
                say.append("wait 0.8")
            if k < 2:
                say.append("tap %s %s" % (days.fmt(cx), days.fmt(cy - 300)))
                say.append("wait 1.2")
            else:
                say.append("tap %s %s" % (days.fmt(cx), days.fmt(cy - 500)))
                say.append("wait 3")
        say.append("scene")
    return say


def rss_mib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    ap.add_argument("--velmora", default=os.path.join(ROOT, "build", "desktop", "velmora"))
    ap.add_argument("--assets", default=os.path.join(ROOT, "build", "assets"))
    ap.add_argument("--draw", action="store_true", help="a screenshot of every level")
    ap.add_argument("--glibc-arenas", action="store_true",
                    help="glibc's default malloc arenas instead of one")
    args = ap.parse_args()

    with tempfile.TemporaryDirectory(prefix="velmora-soak-") as tmp:
        shots = os.path.join(tmp, "shots")
        os.makedirs(shots)
        lines = ["wait 4", "tap 384 504", "wait 1.2", "scene", "tap 394 401", "wait 2.5"]
        lines += theme_script(args.draw, shots)
        lines += daily_script(args.draw, shots)
        lines += ["store"]
        script = os.path.join(tmp, "soak.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")

        start = time.monotonic()
        env = dict(os.environ)
        if args.glibc_arenas:
            env.pop("MALLOC_ARENA_MAX", None)
        else:
            env["MALLOC_ARENA_MAX"] = "1"
        proc = subprocess.Popen(
            [args.velmora, "--assets", args.assets, "--data-dir", os.path.join(tmp, "data"),
             "--now", "1800000000", "--headless", "--script", script],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
        samples = []  # (seconds, MiB)
        done = threading.Event()

        def sample():
            while not done.is_set():
                m = rss_mib(proc.pid)
                if m is not None:
                    samples.append((time.monotonic() - start, m))
                time.sleep(0.005)

        sampler = threading.Thread(target=sample)
        sampler.start()
        # RSS at each `scene` line: after start-up, after each theme, after each day.
        marks = []
        out = []
        for line in proc.stdout:
            out.append(line)
            if "\t" not in line:
                marks.append((line.strip(), rss_mib(proc.pid)))
        err = proc.stderr.read()
        proc.wait()
        done.set()
        sampler.join()
        secs = time.monotonic() - start

    if proc.returncode != 0:
        sys.stderr.write(err)
        print("soak: velmora exited with %d" % proc.returncode)
        return 1
    store = dict(l.split("\t", 1) for l in out if "\t" in l)
    prefixes = sorted({k.split("_level_open")[0] for k in store
                       if "_level_open[30]" in k and not k.startswith("DailyChallenge")})
    daily = sum(1 for k in store if k.startswith("IS_DailyChallenge_LEVEL_Completed_"))
    marks = [(s, m) for s, m in marks if m is not None]
    peak = max(m for _, m in samples)
    start_mib = marks[0][1]
    after_theme1 = marks[1][1]
    end_mib = marks[-1][1]  # at the last day's end, before the program lets go of everything
    theme_marks = [m for _, m in marks[1:1 + THEMES]]
    day_marks = [m for _, m in marks[2 + THEMES:]]
    bound = PICTURE_BUDGET_MIB + TEXTURE_BOUND_MIB + FIXED_MIB
    steady = end_mib - day_marks[0]
    print("soak: %d script lines in %.1f s, %d RSS samples" % (len(lines), secs, len(samples)))
    print("soak: themes with level 30 reached: %d of %d; daily levels completed: %d of 90" %
          (len(prefixes), THEMES, daily))
    print("soak: RSS after start-up %.1f MiB, after theme 1 %.1f MiB, peak %.1f MiB, end %.1f MiB" %
          (start_mib, after_theme1, peak, end_mib))
    print("soak: RSS at the end of each theme: " + " ".join("%.0f" % m for m in theme_marks))
    print("soak: RSS at the end of each daily day: " + " ".join("%.0f" % m for m in day_marks))
    print("soak: growth past start-up %.1f MiB (bound %d MiB: pictures %d + textures %d + %d); "
          "from the first day's end to the last's %.1f MiB (bound %d)" %
          (peak - start_mib, bound, PICTURE_BUDGET_MIB, TEXTURE_BOUND_MIB, FIXED_MIB, steady,
           STEADY_MIB))
    for l in err.splitlines():
        if "decoded pictures" in l:
            print("soak: " + l)
    ok = (peak - start_mib <= bound and steady <= STEADY_MIB and len(prefixes) == THEMES and
          daily == 90)
    print("soak: " + ("ok" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

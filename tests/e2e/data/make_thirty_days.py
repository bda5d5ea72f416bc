#!/usr/bin/env python3
"""Writes thirty_days.txt, the script of the thirty-day run (tests/e2e/thirty_days_test.cpp).

The taps on the objects come from the daily layout table in game/play/level_layout_data.cpp, so
run this again whenever that table is regenerated:

    python3 tests/e2e/data/make_thirty_days.py > tests/e2e/data/thirty_days.txt
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))

# Headless frame: 768 x 1366 design points.
W, H = 768.0, 1366.0
CX, CY = W / 2, H / 2

# What the player does on each day: the number of daily levels played (0 to 3). Day 3 opens the
# calendar and closes it; day 15's third level is finished after the day boundary.
PLAYED = {1: 3, 2: 3, 4: 3, 5: 1, 7: 3, 8: 2, 10: 3, 12: 2, 15: 3, 20: 3, 22: 1, 29: 3, 30: 3}
LATE_FINISH_DAY = 15
REWARD_DAYS = (2, 3)  # the daily reward is claimed on these days as well (day 1: first visit)


def daily_layouts():
    text = open(os.path.join(ROOT, "game/play/level_layout_data.cpp"), encoding="utf-8").read()
    block = text[text.index("kDailyLayoutRecords"):]
    records = []
    for line in block.splitlines():
        m = re.search(r"//\s*level\s+(\d+)", line)
        if not m:
            continue
        pairs = re.findall(r"\{(-?[\d.]+)f,\s*(-?[\d.]+)f\}", line)
        assert len(pairs) == 10, line
        records.append([(float(x), float(y)) for x, y in pairs])
        if len(records) == 90:
            break
    assert len(records) == 90
    return records


def day_button(day):
    # The calendar is scaled 1.2 about the window's centre.
    c, r = (day - 1) % 6, (day - 1) // 6
    return CX + 1.2 * (-235 + 94 * c), CY + 1.2 * (130 - 94 * r)


def fmt(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


def main():
    layouts = daily_layouts()
    out = []
    say = out.append
    tap = lambda x, y: say("tap %s %s" % (fmt(x), fmt(y)))
    menu_button_y = 180 * H / 1024
    reward_button = (CX, menu_button_y)
    challenge_button = (W - 140, menu_button_y)
    claim = (CX, CY - 180)
    close = (CX, CY - 1.2 * 400)
    next_button = (CX, CY - 300)
    back_button = (CX, CY - 500)

    say("# The thirty-day run of the daily challenge: day by day with advance-clock, the three")
    say("# daily levels played on some days, one or two on others, none on the rest. Made by")
    say("# make_thirty_days.py from the daily layout table; run with")
    say("#   velmora --reset --now 1800000000 --headless --script thirty_days.txt")
    say("# Played: " + ", ".join("day %d: %d" % (d, n) for d, n in sorted(PLAYED.items())))
    say("# Day %d: the third level is finished after the day boundary." % LATE_FINISH_DAY)
    say("")
    say("# Loading screen, main menu; the first visit opens the daily reward by itself.")
    say("wait 4")
    tap(*claim)
    say("wait 1.5")
    skip_advance = False
    for day in range(1, 31):
        say("")
        say("# --- day %d ---" % day)
        if day > 1:
            if skip_advance:
                say("# (the clock already moved on during day %d)" % (day - 1))
                skip_advance = False
            else:
                say("advance-clock 86400")
        if day in REWARD_DAYS:
            tap(*reward_button)
            say("wait 0.3")
            tap(*claim)
            say("wait 1.3")
        if day == 3:
            # A second claim the same day: the "already claimed" toast.
            tap(*reward_button)
            say("wait 0.3")
            tap(*claim)
            say("wait 1.3")
            tap(*challenge_button)
            say("wait 0.3")
            tap(*close)
            say("wait 0.3")
        played = PLAYED.get(day, 0)
        if played == 0:
            continue
        tap(*challenge_button)
        say("wait 0.3")
        tap(*day_button(day))
        say("wait 0.8")
        for k in range(played):
            level = 3 * day - 2 + k
            say("# daily level %d" % level)
            for i, (dx, dy) in enumerate(layouts[level - 1]):
                if day == LATE_FINISH_DAY and k == 2 and i == 5:
                    say("advance-clock 86400")
                    skip_advance = True
                tap(CX + dx, CY + dy)
                say("wait 0.8")
            if k + 1 < played:
                tap(*next_button)
                say("wait 1.2")
            else:
                tap(*back_button)
                say("wait 3")
    say("")
    say("# The calendar on day 30, against the stored progress.")
    tap(*challenge_button)
    say("wait 0.3")
    say("screenshot thirty_days_calendar.png")
    tap(*day_button(30))
    say("wait 0.5")
    say("scene")
    say("store")
    say("host")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes assets/tables/StaticStage.json, the 100-stage cycle of the stage table.

The numbers follow one difficulty curve so the table can be re-tuned by editing
the constants below and running the script again (output is deterministic):

    python3 tools/make_stage_table.py            # writes the table
    python3 tools/make_stage_table.py --check    # fails if the committed file differs

Difficulty rises through each block of ten stages, every tenth stage is a peak
(tighter target, richer table) and the stage after a peak drops back a little,
so the player gets a breather before the next climb. The stage count wraps after
100; the game itself raises targets and hit values on every later cycle.
"""

import argparse
import json
import math
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "assets" / "tables" / "StaticStage.json"

STAGES = 100
BALLS_ON_TABLE = 12          # bouncy balls the stage layouts are tuned for
MAX_LAUNCHERS = 5            # launchers the table holds

# Points per hit by tier, the same numbers as StaticScore.json; used only to
# estimate what a turn scores so the targets track the table's composition.
BALL_HIT = [5, 8, 12, 18, 25]
WALL_HIT = [2, 3, 5, 7, 10]
LAUNCHER_THROW = {"Spinner": [10, 15, 20, 30, 40],
                  "Fire": [20, 30, 40, 55, 75],
                  "Ice": [15, 20, 30, 45, 60]}

# A typical shot: this many ball-ball contacts (each scores for both balls) and
# wall contacts, plus launcher throws: at most THROWS_PER_TURN_CAP, or
# THROWS_PER_LAUNCH per launch of the budget when that is more (measured with
# tambrell-sim: a budget of 3 scores about a quarter more per turn than 2 on the
# same table, while 1 and 2 fill the table's few throws alike).
BALL_CONTACTS_PER_TURN = 8
WALL_CONTACTS_PER_TURN = 12
THROWS_PER_TURN_CAP = 6
THROWS_PER_LAUNCH = 2.5
# Share of the target a peak stage keeps when it brings nothing new (below).
BARE_PEAK_RELIEF = 0.96


def difficulty(stage):
    """0 at stage 1, about 9.25 at stage 100; sawtooth with peaks on x10."""
    block, step = divmod(stage - 1, 10)
    peak = 0.25 if step == 9 else 0.0
    return block * 0.9 + step * 0.1 + peak


def composition(level):
    """Ball counts per tier (Metal..Diamond) adding up to BALLS_ON_TABLE.

    A bell over the tiers whose centre climbs with difficulty: early tables are
    almost all Metal, late ones mostly Gold and Diamond.
    """
    centre = -0.6 + level * 0.47
    weights = [math.exp(-((t - centre) ** 2) / (2 * 0.9 ** 2)) for t in range(5)]
    total = sum(weights)
    exact = [w / total * BALLS_ON_TABLE for w in weights]
    counts = [int(x) for x in exact]
    # Largest remainder, ties to the lower tier, so the sum is exact.
    order = sorted(range(5), key=lambda t: (-(exact[t] - counts[t]), t))
    for t in order[: BALLS_ON_TABLE - sum(counts)]:
        counts[t] += 1
    return counts


# New launchers and a bigger launch budget arrive on a peak stage and stay, so
# the peak is also the richest table of its block.
def launchers(stage):
    spinner = 1 + (stage >= 30)
    fire = (stage >= 10) + (stage >= 70)
    ice = int(stage >= 20)
    assert spinner + fire + ice <= MAX_LAUNCHERS
    return spinner, fire, ice


def brings_something_new(stage):
    """Whether the stage is the first with a launcher or a launch budget."""
    return stage > 1 and (launchers(stage) != launchers(stage - 1) or max_launch(stage) != max_launch(stage - 1))


def max_launch(stage):
    return 1 if stage < 40 else (2 if stage < 80 else 3)


def turns(level):
    return min(10, 3 + round(level * 0.75))


def mean(values, counts):
    return sum(v * c for v, c in zip(values, counts)) / sum(counts)


def turn_points(counts, spin, fire, ice, launches):
    points = BALL_CONTACTS_PER_TURN * 2 * mean(BALL_HIT, counts)
    points += WALL_CONTACTS_PER_TURN * mean(WALL_HIT, counts)
    throws_left = max(THROWS_PER_TURN_CAP, THROWS_PER_LAUNCH * launches)
    for kind, n in (("Spinner", spin), ("Fire", fire), ("Ice", ice)):
        throws = min(n * launches, throws_left)
        throws_left -= throws
        points += throws * mean(LAUNCHER_THROW[kind], counts)
    return points


def round_target(value):
    step = 10 if value < 1000 else 50
    return int(round(value / step)) * step


def make_row(stage):
    level = difficulty(stage)
    counts = composition(level)
    spin, fire, ice = launchers(stage)
    launches = max_launch(stage)
    turn = turns(level)
    # Share of a perfect run the player must reach: generous early, tight late.
    efficiency = 0.45 + 0.05 * level
    target = round_target(turn * turn_points(counts, spin, fire, ice, launches) * efficiency)
    return {
        "Stage": stage, "Maxscore": target, "Turn": turn,
        "Metal": counts[0], "Bronze": counts[1], "Silver": counts[2],
        "Gold": counts[3], "Diamond": counts[4],
        "Spinner": spin, "Fire": fire, "Ice": ice, "Maxlaunch": launches,
    }


def relieve_bare_peaks(rows):
    """A peak that brings nothing new to the table asks a little less.

    Measured with tambrell-sim, the bare peaks (50, 60, 90, 100) came out up
    to 20 points below their neighbours, the peaks with a new launcher or
    budget level with them or above. The relief never takes a peak down to
    a neighbour: it stays the top of its block, with the drop after it.
    """
    for r in rows:
        stage = r["Stage"]
        if stage % 10 or not stage > 1 or brings_something_new(stage):
            continue
        neighbours = [rows[stage - 2]["Maxscore"]] + ([rows[stage]["Maxscore"]] if stage < STAGES else [])
        step = 10 if r["Maxscore"] < 1000 else 50
        r["Maxscore"] = max(round_target(r["Maxscore"] * BARE_PEAK_RELIEF), max(neighbours) + step)


def check_shape(rows):
    """The intent of the curve, checked every time the table is made."""
    targets = [r["Maxscore"] for r in rows]
    for block in range(STAGES // 10):
        chunk = targets[block * 10:(block + 1) * 10]
        assert chunk[9] == max(chunk), f"stage {block * 10 + 10} is not the peak of its block"
        if block + 1 < STAGES // 10:
            assert targets[block * 10 + 10] < chunk[9], f"no drop after stage {block * 10 + 10}"
    firsts = [targets[b * 10] for b in range(STAGES // 10)]
    assert firsts == sorted(firsts), "blocks do not get harder"
    assert all(r["Turn"] >= 3 for r in rows)


def render(rows):
    lines = ['{', '  "SheetName": "Tambrell Design",', '  "WorksheetName": "StaticStage",',
             '  "dataArray": [']
    for i, r in enumerate(rows):
        comma = "," if i + 1 < len(rows) else ""
        lines.append("    " + json.dumps(r, separators=(", ", ": ")) + comma)
    lines += ['  ]', '}', '']
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed file")
    args = parser.parse_args()
    rows = [make_row(s) for s in range(1, STAGES + 1)]
    relieve_bare_peaks(rows)
    check_shape(rows)
    text = render(rows)
    if args.check:
        if OUT.read_text() != text:
            print(f"{OUT} is out of date; run {Path(__file__).name}", file=sys.stderr)
            return 1
        return 0
    OUT.write_text(text)
    print(f"wrote {OUT.relative_to(ROOT)} ({len(rows)} rows)")
    return 0


if __name__ == "__main__":
    sys.exit(main())

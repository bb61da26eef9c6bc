#!/usr/bin/env python3
"""Writes an optimization report whose profit has a known broad plateau and a single spike.

The passes run over a full grid of numeric inputs (the first input fastest). Over the first two
inputs, scaled to 0..1, profit is a flat top around the plateau centre that falls off to a loss
far from it; one pass, at the spike point with every further input at its first value, earns far
more than anything else while its neighbours lose. A trader who takes the best pass takes the
spike; the stability score should rank the plateau's middle above it.

The report has the layout of the terminal's HTML optimization report (Windows-1251, one
<tr> per pass, the inputs in the first cell's title, then the pass number and six figures).
With --expect, the pass numbers and inputs of the spike and of the plateau's centre are written
as JSON beside it, for tests and for whoever checks the charts by eye.

Example:
  make_landscape.py --out landscape.htm \
      --grid FastPeriod=5:5:20 --grid SlowPeriod=20:10:19 --grid StopLoss=100:100:5
"""
import argparse
import json
import math
import os
import random
import sys
import tempfile

HEAD = """<html>
<head>
<title>Strategy Tester: Landscape Advisor</title>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">
<style type="text/css" media="screen">td { font: 8pt Tahoma,Arial; }</style>
</head>
<body topmargin=1 marginheight=1>
<div align=center>
<div style="font: 20pt Times New Roman"><b>Strategy Tester Report</b></div>
<div style="font: 16pt Times New Roman"><b>Optimization</b></div><br>
<table width=820 cellspacing=1 cellpadding=3 border=0>
<tr><td colspan=2>Symbol</td><td colspan=5>EURUSD (Euro vs US Dollar)</td></tr>
<tr><td colspan=2>Period</td><td colspan=5>1 Hour (H1) 2024.01.02 00:00 - 2024.12.31 23:00</td></tr>
</table>
<br>
<table width=820 cellspacing=1 cellpadding=3 border=0>
<tr bgcolor="#C0C0C0" align=right><td>Pass</td><td>Profit</td><td>Total trades</td><td>Profit factor</td><td>Expected Payoff</td><td>Drawdown $</td><td>Drawdown %</td></tr>
"""
TAIL = """</table>
</div>
</body>
</html>
"""

DEFAULT_GRID = ["FastPeriod=5:5:20", "SlowPeriod=20:10:19", "StopLoss=100:100:5"]


def parse_grid(text):
    """NAME=start:step:count -> (name, [values])."""
    try:
        name, rest = text.split("=", 1)
        start, step, count = rest.split(":")
        count = int(count)
        if not name or count < 1 or any(c in name for c in ';="<>'):
            raise ValueError
        start_f, step_f = float(start), float(step)
    except ValueError:
        raise argparse.ArgumentTypeError("expected NAME=start:step:count, got %r" % text)
    decimals = max(len(part.split(".")[1]) if "." in part else 0 for part in (start, step))
    values = [round(start_f + step_f * i, decimals) for i in range(count)]
    return name, [("%.*f" % (decimals, v)) for v in values]


def parse_point(text):
    try:
        x, y = (float(v) for v in text.split(","))
    except ValueError:
        raise argparse.ArgumentTypeError("expected two fractions x,y, got %r" % text)
    if not (0 <= x <= 1 and 0 <= y <= 1):
        raise argparse.ArgumentTypeError("fractions lie in 0..1, got %r" % text)
    return x, y


def nearest(count, fraction):
    return int(round(fraction * (count - 1)))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, help="the report to write")
    parser.add_argument("--grid", action="append", type=parse_grid,
                        help="an input NAME=start:step:count (repeat; at least one)")
    parser.add_argument("--plateau", type=parse_point, default=(0.3, 0.35),
                        help="plateau centre as fractions of inputs 1 and 2 (default 0.3,0.35)")
    parser.add_argument("--plateau-radius", type=float, default=0.2,
                        help="radius of the flat top, in the same fractions (default 0.2)")
    parser.add_argument("--spike", type=parse_point, default=(0.8, 0.8),
                        help="spike point as fractions of inputs 1 and 2 (default 0.8,0.8)")
    parser.add_argument("--height", type=float, default=3000, help="plateau profit")
    parser.add_argument("--spike-height", type=float, default=6000, help="spike profit")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--expect", help="write the spike and plateau passes as JSON here")
    args = parser.parse_args(argv)
    grid = args.grid or [parse_grid(g) for g in DEFAULT_GRID]
    names = [name for name, _ in grid]
    if len(set(names)) != len(names):
        parser.error("input names repeat")

    sizes = [len(values) for _, values in grid]
    total = 1
    for size in sizes:
        total *= size
    if total > 5_000_000:
        parser.error("%d passes is more than this generator writes" % total)

    rng = random.Random(args.seed)
    spike = [nearest(sizes[0], args.spike[0])] + \
        ([nearest(sizes[1], args.spike[1])] if len(sizes) > 1 else []) + [0] * (len(sizes) - 2)
    centre = [nearest(sizes[0], args.plateau[0])] + \
        ([nearest(sizes[1], args.plateau[1])] if len(sizes) > 1 else []) + [0] * (len(sizes) - 2)
    if spike == centre:
        parser.error("the spike lies on the plateau centre")

    def unit(k, digit):
        return digit / (sizes[k] - 1) if sizes[k] > 1 else 0.0

    expected = {}
    folder = os.path.dirname(os.path.abspath(args.out))
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".landscape-")
    try:
        with os.fdopen(fd, "wb") as out:
            out.write(HEAD.encode("cp1251"))
            for index in range(total):
                digits, rest = [], index
                for size in sizes:
                    digits.append(rest % size)
                    rest //= size
                ux = unit(0, digits[0])
                uy = unit(1, digits[1]) if len(sizes) > 1 else args.plateau[1]
                distance = math.hypot(ux - args.plateau[0], uy - args.plateau[1])
                fall = max(0.0, distance - args.plateau_radius) / 0.12
                profit = -800 + (args.height + 800) * math.exp(-fall * fall)
                profit -= sum(40 * unit(k, digits[k]) for k in range(2, len(sizes)))
                profit += rng.uniform(-120, 120)
                if digits == spike:
                    profit = args.spike_height
                trades = rng.randint(60, 450)
                gross_loss = 2500 + trades * 12
                factor = max(0.0, (gross_loss + profit) / gross_loss)
                payoff = profit / trades
                drawdown = max(80.0, 2600 - 0.45 * profit + rng.uniform(-150, 150))
                if digits == spike:
                    drawdown = 3100 + rng.uniform(0, 200)
                percent = 100 * drawdown / (10000 + max(profit, 0) + drawdown)
                params = "".join("%s=%s; " % (name, values[d])
                                 for (name, values), d in zip(grid, digits))
                colour = ' bgcolor="#E0E0E0"' if index % 2 else ""
                row = ('<tr%s align=right><td title="%s">%d</td><td class=mspt>%.2f</td>'
                       '<td>%d</td><td class=mspt>%.2f</td><td class=mspt>%.2f</td>'
                       '<td class=mspt>%.2f</td><td class=mspt>%.2f</td></tr>\n') % (
                    colour, params, index + 1, profit, trades, factor, payoff, drawdown,
                    percent)
                out.write(row.encode("cp1251"))
                for label, point in (("spike", spike), ("plateau", centre)):
                    if digits == point:
                        expected[label] = {
                            "pass": index + 1,
                            "profit": round(profit, 2),
                            "inputs": {name: values[d] for (name, values), d in zip(grid, digits)},
                        }
            out.write(TAIL.encode("cp1251"))
        # mkstemp makes the file for its owner alone; the report is an ordinary file, readable
        # as the user's umask lets any file be.
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(temporary, 0o666 & ~mask)
        os.replace(temporary, args.out)
    except BaseException:
        os.unlink(temporary)
        raise
    if args.expect:
        with open(args.expect, "w", encoding="utf-8") as out:
            json.dump({"passes": total, **expected}, out, ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

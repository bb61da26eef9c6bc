#!/usr/bin/env python3
"""Vantrel's report generator: writes an optimization report as the strategy tester saves it.

The page holds a short header table, a caption row and one table row per pass:

  <tr align=right><td title="Name=value; Name=value; ">17</td><td class=mspt>-48.79</td>
  <td>29</td><td class=mspt>0.87</td><td class=mspt>-1.68</td><td class=mspt>235.44</td>
  <td class=mspt>2.34</td></tr>

the pass number with the input parameters in the title attribute, then profit, total trades,
profit factor, expected payoff, drawdown in money and drawdown in per cent.

The same options always give the same bytes, so the tests and benchmarks use it as a fixture.
--expect also writes what a reader must find: one CR LF line per pass in file order,
  pass;profit;trades;factor;payoff;drawdown;drawdown%;parameters
with the parameter text as the attribute holds it less its last character, in the report's
encoding.

Python 3 standard library only; the project needs nothing beside its own folder.
"""
import argparse
import random
import os
import sys
from dataclasses import dataclass

# Input names as an expert advisor has them; beyond the list they repeat with a number.
PARAMETER_NAMES = (
    "TakeProfit", "StopLoss", "TrailingStop", "Lots", "MaxOrders", "PeriodFast",
    "PeriodSlow", "Shift", "Slippage", "Magic", "RiskPercent", "StartHour",
    "EndHour", "UseTrailing", "BreakEven", "MinDistance",
)

PAGE_HEAD = (
    "<html>\n<head>\n<title>Strategy Tester: Sample Advisor</title>\n"
    '<meta http-equiv="Content-Type" content="text/html; charset=windows-1251">\n'
    '<style type="text/css" media="screen">td { font: 8pt Tahoma,Arial; }</style>\n'
    "</head>\n<body topmargin=1 marginheight=1>\n<div align=center>\n"
    '<div style="font: 20pt Times New Roman"><b>Strategy Tester Report</b></div>\n'
    '<div style="font: 16pt Times New Roman"><b>Optimization</b></div><br>\n'
    "<table width=820 cellspacing=1 cellpadding=3 border=0>\n"
    "<tr><td colspan=2>Symbol</td><td colspan=5>EURUSD (Euro vs US Dollar)</td></tr>\n"
    "<tr><td colspan=2>Period</td><td colspan=5>1 Hour (H1) 2024.01.02 00:00 - 2024.12.31 23:00</td></tr>\n"
    "</table>\n<br>\n<table width=820 cellspacing=1 cellpadding=3 border=0>\n"
    '<tr bgcolor="#C0C0C0" align=right><td>Pass</td><td>Profit</td><td>Total trades</td>'
    "<td>Profit factor</td><td>Expected Payoff</td><td>Drawdown $</td><td>Drawdown %</td></tr>\n"
)
PAGE_TAIL = "</table>\n</div>\n</body>\n</html>\n"


@dataclass(frozen=True)
class Figures:
    """The six result figures of one pass."""
    profit: float
    trades: int
    factor: float
    payoff: float
    drawdown: float
    drawdown_percent: float

    def texts(self, mark):
        """The figures as the report writes them, with the given decimal mark."""
        def money(value):
            return ("%.2f" % value).replace(".", mark)
        return [money(self.profit), str(self.trades), money(self.factor), money(self.payoff),
                money(self.drawdown), money(self.drawdown_percent)]


def pass_inputs(rng, count, cyrillic):
    """The input parameters of one pass as (name, value text) pairs, in attribute order."""
    pairs = []
    for i in range(count):
        base = PARAMETER_NAMES[i % len(PARAMETER_NAMES)]
        name = base if i < len(PARAMETER_NAMES) else base + str(i)
        if base in ("Lots", "RiskPercent"):
            value = "%.2f" % (rng.randint(1, 100) / 100)
        elif base.startswith("Use"):
            value = rng.choice(["true", "false"])
        else:
            value = str(rng.randint(0, 500))
        pairs.append((name, value))
    if cyrillic:
        pairs.append(("Comment", "Тестовый проход"))
    return pairs


def parameter_text(inputs):
    """The title attribute of a pass: "Name=value; " for each input."""
    return "".join("%s=%s; " % pair for pair in inputs)


def pass_figures(rng, inputs):
    """The result figures of one pass with the given inputs. Here they are drawn at random and
    do not depend on the inputs; a pass without trades earns nothing.

    Everything a pass's result depends on comes in here, so another shape of results (a
    landscape over the inputs, say) replaces this one function."""
    del inputs  # the random shape ignores them
    trades = rng.randint(0, 400)
    profit = round(rng.uniform(-3000, 6000), 2) if trades else 0.0
    factor = round(rng.uniform(0.2, 3.5), 2) if trades else 0.0
    payoff = round(profit / trades, 2) if trades else 0.0
    drawdown = round(rng.uniform(0, 2500), 2)
    drawdown_percent = round(rng.uniform(0, 60), 2)
    return Figures(profit, trades, factor, payoff, drawdown, drawdown_percent)


def analysis_inputs(rng):
    """The inputs of the analysis window's sample (--shape analysis): Cyrillic names, a text
    input (Режим), and a comment and a magic number that never change."""
    take = rng.choice(range(10, 101, 10))
    stop = rng.choice(range(20, 201, 20))
    lots = rng.choice(["0.1", "0.2", "0.5"])
    mode = rng.choice(["тренд", "флэт"])
    return [("ТейкПрофит", str(take)), ("СтопЛосс", str(stop)), ("Лот", lots), ("Режим", mode),
            ("Комментарий", "пробный запуск"), ("Магик", "777")]


def analysis_figures(rng, inputs):
    """The figures of the analysis window's sample: every pass trades, the drawdown in per cent
    follows the drawdown in money."""
    del inputs
    trades = rng.randint(20, 400)
    profit = round(rng.uniform(-3000, 6000), 2)
    drawdown = round(rng.uniform(100, 2500), 2)
    drawdown_percent = round(drawdown / 100 + rng.uniform(0, 5), 2)
    factor = round(rng.uniform(0.3, 3.0), 2)
    payoff = round(profit / trades, 2)
    return Figures(profit, trades, factor, payoff, drawdown, drawdown_percent)


def pass_numbers(rng, first, count, order):
    """The pass numbers in the order their rows appear in the file."""
    numbers = list(range(first, first + count))
    if order == "desc":
        numbers.reverse()
    elif order == "shuffle":
        rng.shuffle(numbers)
    return numbers


def pass_row(index, number, parameters, texts):
    """One table row; every second row is shaded, as the terminal does."""
    shade = ' bgcolor="#E0E0E0"' if index % 2 else ""
    cells = "".join(
        ("<td>%s</td>" if k == 1 else "<td class=mspt>%s</td>") % text
        for k, text in enumerate(texts))
    return '<tr%s align=right><td title="%s">%s</td>%s</tr>\n' % (shade, parameters, number, cells)


def report_bytes(rows, encoding="cp1251"):
    """A whole report of the caller's own passes, each (title attribute, pass text, the six
    figure texts), in the layout write_report gives: for tests that need a pass no option makes
    (a title of a hundred megabytes, say)."""
    pieces = [PAGE_HEAD.encode(encoding)]
    for index, (parameters, number, texts) in enumerate(rows):
        pieces.append(pass_row(index, number, parameters, texts).encode(encoding))
    pieces.append(PAGE_TAIL.encode(encoding))
    return b"".join(pieces)


def expected_line(number, parameters, texts):
    """What a reader must extract from the row: the attribute loses its last character."""
    return ";".join([str(number)] + texts + [parameters[:-1]]) + "\r\n"


def write_report(args, out, expect):
    rng = random.Random(args.seed)
    out.write(PAGE_HEAD.encode(args.encoding))
    for index, number in enumerate(pass_numbers(rng, args.first, args.passes, args.order)):
        if args.shape == "analysis":
            inputs = analysis_inputs(rng)
            figures = analysis_figures(rng, inputs)
        else:
            inputs = pass_inputs(rng, args.params, args.cyrillic)
            figures = pass_figures(rng, inputs)
        parameters = parameter_text(inputs)
        texts = figures.texts(args.mark)
        out.write(pass_row(index, number, parameters, texts).encode(args.encoding))
        if expect is not None:
            expect.write(expected_line(number, parameters, texts).encode(args.encoding))
    out.write(PAGE_TAIL.encode(args.encoding))


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--passes", type=int, default=1000, help="number of passes, default 1000")
    parser.add_argument("--first", type=int, default=1, help="first pass number, default 1")
    parser.add_argument("--params", type=int, default=8, help="inputs per pass, default 8")
    parser.add_argument("--order", choices=["asc", "desc", "shuffle"], default="shuffle",
                        help="order of the rows in the file, default shuffle")
    parser.add_argument("--mark", default=".", help="decimal mark of the figures, default '.'")
    parser.add_argument("--cyrillic", action="store_true",
                        help="give every pass a Cyrillic text input as well")
    parser.add_argument("--encoding", default="cp1251", help="the file's encoding, default cp1251")
    parser.add_argument("--shape", choices=["random", "analysis"], default="random",
                        help="random: --params inputs of English names and figures drawn at "
                             "random (the default); analysis: the analysis window's sample, six "
                             "inputs with Cyrillic names, a text input and two that never change "
                             "(--params and --cyrillic are not used)")
    parser.add_argument("--seed", type=int, default=1, help="random seed, default 1")
    parser.add_argument("--out", default="-", help="the report file, default standard output")
    parser.add_argument("--expect", help="also write the rows a reader must find to this file")
    # Taken in main() before these options are read; listed here so that --help names it.
    parser.add_argument("--landscape", action="store_true",
                        help="write a report with a known plateau and spike over a grid of "
                             "inputs instead (make_landscape.py); the other arguments are its "
                             "own, see --landscape --help")
    args = parser.parse_args(argv)
    if args.passes < 0 or args.params < 0:
        parser.error("--passes and --params must not be negative")
    try:
        "".encode(args.encoding)
    except LookupError:
        parser.error("unknown encoding: " + args.encoding)
    return args


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    # A report with a known plateau and spike over a grid of inputs: see make_landscape.py,
    # which reads the other arguments. --landscape may stand anywhere among them.
    if "--landscape" in argv:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import make_landscape
        return make_landscape.main([a for a in argv if a != "--landscape"])
    args = parse_arguments(argv)
    expect = open(args.expect, "wb") if args.expect else None
    try:
        if args.out == "-":
            write_report(args, sys.stdout.buffer, expect)
        else:
            with open(args.out, "wb") as out:
                write_report(args, out, expect)
    finally:
        if expect is not None:
            expect.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())

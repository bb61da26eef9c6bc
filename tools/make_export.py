#!/usr/bin/env python3
"""Writes an optimization results export as the newer terminal saves it: an XML spreadsheet
(SpreadsheetML) with one row per pass, and with --forward a second file <name>.forward.xml that
holds the forward figures of the best passes.

The output is fully determined by the options and --seed, so tests and benchmarks can rebuild
the same file. With --expect the rows the reader should give go beside each file as
<file>.expect, one tab-separated line per pass in file order:
pass, profit, trades, profit factor, expected payoff, drawdown, equity dd %, parameter text.
The figures are as the list shows them, "." as the decimal mark: each in its cell's number
format, as the terminal styles them (profit and equity dd % "0.00", profit factor "Fixed",
expected payoff "0.00000", trades none: as written, a whole number without decimals). The
drawdown is profit / recovery factor rounded to two decimals (halves away from zero), empty
when the factor is 0 or its cell is empty.
"""

import argparse
import decimal
import os
import random
import sys

SS = "urn:schemas-microsoft-com:office:spreadsheet"

METRICS = {
    "en": {
        "pass": "Pass", "result": "Result", "profit": "Profit", "payoff": "Expected Payoff",
        "pf": "Profit Factor", "rf": "Recovery Factor", "sharpe": "Sharpe Ratio",
        "custom": "Custom", "dd": "Equity DD %", "trades": "Trades",
        "forward": "Forward Result", "back": "Back Result",
    },
    "ru": {
        "pass": "Проход", "result": "Результат", "profit": "Прибыль",
        "payoff": "Матожидание выигрыша", "pf": "Прибыльность",
        "rf": "Фактор восстановления", "sharpe": "Коэффициент Шарпа", "custom": "Custom",
        "dd": "Просадка средств %", "trades": "Всего трейдов",
        "forward": "Форвард результат", "back": "Бэк результат",
    },
}
MAIN_ORDER = ["pass", "result", "profit", "payoff", "pf", "rf", "sharpe", "custom", "dd", "trades"]
# The Russian terminal puts trades before the ratios; the reader must not depend on the order.
RU_ORDER = ["pass", "result", "profit", "trades", "pf", "payoff", "rf", "sharpe", "custom", "dd"]
FORWARD_ORDER = ["pass", "forward", "back", "profit", "payoff", "pf", "rf", "sharpe", "custom",
                 "dd", "trades"]

def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def money(rng):
    value = round(rng.gauss(300.0, 1500.0), 2)
    return value


def fmt_money(value):
    if value == 0:
        return "0"
    return "%.2f" % value


# The number format of each figure's cells, as the terminal writes them.
FIGURE_STYLES = {"profit": "s62", "dd": "s62", "pf": "s63", "payoff": "s64"}
STYLE_DECIMALS = {"s62": 2, "s63": 2, "s64": 5}


def shown(text, style):
    """A figure's text as its style shows it: that many decimals (halves away from zero), or
    with no format the number as written, a whole one without its zero decimals."""
    if text == "":
        return text
    value = decimal.Decimal(text)
    decimals = STYLE_DECIMALS.get(style)
    if decimals is None:
        if value == value.to_integral_value() and "." in text:
            return "%d" % value
        return text
    out = "%s" % value.quantize(decimal.Decimal(1).scaleb(-decimals),
                                rounding=decimal.ROUND_HALF_UP)
    return out[1:] if out.startswith("-") and decimal.Decimal(out) == 0 else out


def drawdown_text(profit_text, rf_text):
    if rf_text == "" or float(rf_text) == 0.0:
        return ""
    q = float(profit_text) / float(rf_text)
    d = decimal.Decimal(q).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP)
    text = "%s" % d
    return "0.00" if text == "-0.00" else text


class Inputs:
    # names as experts have them, each with the kind of value it takes
    BASE = [("MovingPeriod", "int"), ("Lots", "lots"), ("UseTrailing", "bool"), ("Mode", "enum"),
            ("MaximumRisk", "real"), ("StopLoss", "int"), ("TakeProfit", "int"),
            ("DecreaseFactor", "real"), ("Filter", "enum"), ("MovingShift", "int")]

    def __init__(self, rng, count, name_length=0, absent=0.0):
        self.names = []
        self.kinds = []
        self.absent = absent
        for i in range(count):
            name, kind = self.BASE[i % len(self.BASE)]
            name += "" if i < len(self.BASE) else str(i // len(self.BASE))
            if len(name) < name_length:
                name = (name + "_" * name_length)[:name_length - len(str(i))] + str(i)
            self.names.append(name)
            self.kinds.append(kind)

    def values(self, rng):
        out = []
        for kind in self.kinds:
            if self.absent and rng.random() < self.absent:
                out.append(None)
                continue
            if kind == "int":
                out.append(str(rng.randrange(1, 500)))
            elif kind == "real":
                # the terminal keeps the digits it was given: "2.0", "0.120"
                out.append(rng.choice(["2.0", "0.120", "1.5", "0.05", "10.00", "3.25"]))
            elif kind == "bool":
                out.append(rng.choice(["true", "false"]))
            elif kind == "enum":
                out.append(str(rng.randrange(0, 6)))
            else:
                out.append("%.2f" % (rng.randrange(1, 100) / 100.0))
        return out


def make_figures(rng):
    trades = rng.choice([0] + [rng.randrange(1, 3000)] * 9)
    if trades == 0:
        return {"profit": "0", "trades": "0", "pf": "", "payoff": "0", "rf": "0",
                "sharpe": "0", "custom": "0", "dd": "0"}
    profit = money(rng)
    dd_money = abs(round(rng.uniform(10.0, 5000.0), 2))
    rf = profit / dd_money
    pf = rng.uniform(0.3, 3.0)
    return {
        "profit": fmt_money(profit),
        "trades": str(trades),
        "pf": "%.4f" % pf,
        "payoff": "%.6f" % (profit / trades),
        "rf": "%.2f" % rf if abs(rf) >= 0.005 else "0",
        "sharpe": "%.2f" % rng.uniform(-2.0, 5.0),
        "custom": rng.choice(["0", "%.3f" % rng.uniform(0.0, 100.0)]),
        "dd": "%.2f" % rng.uniform(0.1, 60.0),
    }


def cell(text, kind, index=None, style=None):
    attrs = ""
    if index is not None:
        attrs += ' ss:Index="%d"' % index
    if style is not None:
        attrs += ' ss:StyleID="%s"' % style
    return '<Cell%s><Data ss:Type="%s">%s</Data></Cell>' % (attrs, kind, esc(text))


def write_export(path, args, lang, order, rows, input_names, title, expect_path):
    names = METRICS[lang]
    header = [names[k] for k in order] + input_names
    nl = "\r\n" if args.crlf else "\n"
    out = []
    out.append('<?xml version="1.0"?>')
    out.append('<?mso-application progid="Excel.Sheet"?>')
    out.append('<Workbook xmlns="%s" xmlns:o="urn:schemas-microsoft-com:office:office" '
               'xmlns:x="urn:schemas-microsoft-com:office:excel" xmlns:ss="%s" '
               'xmlns:html="http://www.w3.org/TR/REC-html40">' % (SS, SS))
    out.append(' <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office">')
    for key, value in [("Title", title), ("Author", "Vantrel generator"),
                       ("Created", "2026-12-19T04:00:00Z"), ("Company", "Test Broker Ltd."),
                       ("Version", "16.00"), ("Server", "TestBroker-Demo"),
                       ("Deposit", "10000 USD"), ("Leverage", "1:100"), ("Build", "4410")]:
        out.append("  <%s>%s</%s>" % (key, esc(value), key))
    out.append(" </DocumentProperties>")
    out.append(' <Styles>')
    out.append('  <Style ss:ID="Default" ss:Name="Normal"><Alignment ss:Vertical="Bottom"/>'
               '<Font ss:FontName="Calibri" ss:Size="11"/></Style>')
    out.append('  <Style ss:ID="s21"><Font ss:Bold="1"/></Style>')
    out.append('  <Style ss:ID="s62"><NumberFormat ss:Format="0.00"/></Style>')
    out.append('  <Style ss:ID="s63"><NumberFormat ss:Format="Fixed"/></Style>')
    out.append('  <Style ss:ID="s64"><NumberFormat ss:Format="0.00000"/></Style>')
    out.append(' </Styles>')
    out.append(' <Worksheet ss:Name="Tester Optimizator Results">')
    out.append('  <Table ss:ExpandedColumnCount="%d" ss:ExpandedRowCount="%d" x:FullColumns="1" '
               'x:FullRows="1">' % (len(header), len(rows) + 1))
    out.append("   <Row>")
    for name in header:
        out.append("    " + cell(name, "String", style="s21"))
    out.append("   </Row>")
    expect = []
    numeric = {"pass", "result", "profit", "payoff", "rf", "sharpe", "custom", "dd", "trades",
               "forward", "back"}
    for figures, values in rows:
        out.append("   <Row>")
        skipped = False
        line = []
        for col, key in enumerate(order):
            text = figures[key]
            if args.index_gaps and text == "0" and key in ("custom", "sharpe", "result"):
                skipped = True  # an empty cell: the next one says where it stands
                continue
            kind = "Number" if key in numeric or (key == "pf" and text != "") else "String"
            style = FIGURE_STYLES.get(key, "s62" if kind == "Number" and "." in text else None)
            line.append(cell(text, kind, col + 1 if skipped else None, style))
            skipped = False
        for col, value in enumerate(values):
            if value is None:
                skipped = True  # an absent input: the next cell says where it stands
                continue
            kind = "String" if value in ("true", "false") else "Number"
            line.append(cell(value, kind, len(order) + col + 1 if skipped else None))
            skipped = False
        out.append("    " + "".join(line) if args.index_gaps else "    " + (nl + "    ").join(line))
        out.append("   </Row>")
        got = {k: figures[k] for k in figures}
        if args.index_gaps:
            for key in ("custom", "sharpe", "result"):
                if got.get(key) == "0":
                    got[key] = ""
        params = "; ".join("%s=%s" % (n, "" if v is None else v)
                           for n, v in zip(input_names, values))
        look = {k: shown(got[k], FIGURE_STYLES.get(k)) for k in ("profit", "trades", "pf",
                                                                  "payoff", "dd")}
        expect.append("\t".join([figures["pass"], look["profit"], look["trades"], look["pf"],
                                 look["payoff"], drawdown_text(got["profit"], got["rf"]),
                                 look["dd"], params]))
    out.append("  </Table>")
    out.append(" </Worksheet>")
    out.append("</Workbook>")
    text = nl.join(out) + ("" if args.no_final_newline else nl)
    if args.encoding == "utf-16":
        data = b"\xff\xfe" + text.encode("utf-16-le")
    elif args.encoding == "utf-8-bom":
        data = b"\xef\xbb\xbf" + text.encode("utf-8")
    else:
        data = text.encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)
    if expect_path:
        with open(expect_path, "w", encoding="utf-8", newline="\n") as f:
            for line in expect:
                f.write(line + "\n")


def pass_numbers(rng, args):
    if args.sparse:
        numbers = sorted(rng.sample(range(args.first_pass, args.first_pass + args.passes * 1000),
                                    args.passes))
    else:
        numbers = list(range(args.first_pass, args.first_pass + args.passes))
    return numbers


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--passes", type=int, default=100)
    p.add_argument("--inputs", type=int, default=5)
    p.add_argument("--lang", choices=["en", "ru"], default="en")
    p.add_argument("--index-gaps", action="store_true",
                   help="leave zero Result/Sharpe/Custom cells out; the next cell gets ss:Index")
    p.add_argument("--forward", action="store_true",
                   help="also write <name>.forward.xml with the best quarter of the passes")
    p.add_argument("--crlf", action="store_true")
    p.add_argument("--no-final-newline", action="store_true")
    p.add_argument("--order", choices=["pass", "random", "result"], default="pass")
    p.add_argument("--first-pass", type=int, default=0)
    p.add_argument("--sparse", action="store_true", help="large pass numbers with gaps")
    p.add_argument("--encoding", choices=["utf-8", "utf-8-bom", "utf-16"], default="utf-8")
    p.add_argument("--name-length", type=int, default=0,
                   help="pad every input name to this many characters")
    p.add_argument("--absent", type=float, default=0.0,
                   help="leave out each input cell with this probability (the next cell gets "
                        "ss:Index): a wide export whose passes hold few of its inputs")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--expect", action="store_true")
    p.add_argument("--out", required=True)
    args = p.parse_args()

    rng = random.Random(args.seed)
    inputs = Inputs(rng, args.inputs, args.name_length, args.absent)
    rows = []
    for number in pass_numbers(rng, args):
        figures = make_figures(rng)
        figures["pass"] = str(number)
        figures["result"] = fmt_money(10000.0 + float(figures["profit"]))
        rows.append((figures, inputs.values(rng)))
    if args.order == "random":
        rng.shuffle(rows)
    elif args.order == "result":
        rows.sort(key=lambda r: -float(r[0]["result"]))

    title = "Moving Average EURUSD,H1 2024.01.01-2025.01.01"
    order = RU_ORDER if args.lang == "ru" else MAIN_ORDER
    write_export(args.out, args, args.lang, order, rows, inputs.names, title,
                 args.out + ".expect" if args.expect else None)

    if args.forward:
        base = args.out[:-4] if args.out.endswith(".xml") else args.out
        forward_path = base + ".forward.xml"
        best = sorted(rows, key=lambda r: -float(r[0]["result"]))[:max(1, len(rows) // 4)]
        forward_rows = []
        for figures, values in best:
            f = make_figures(rng)
            f["pass"] = figures["pass"]
            f["forward"] = fmt_money(10000.0 + float(f["profit"]))
            f["back"] = figures["result"]
            forward_rows.append((f, values))
        write_export(forward_path, args, args.lang, FORWARD_ORDER, forward_rows, inputs.names,
                     title, forward_path + ".expect" if args.expect else None)
    return 0


if __name__ == "__main__":
    sys.exit(main())

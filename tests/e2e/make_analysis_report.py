#!/usr/bin/env python3
"""A small optimization report for the analysis window's end-to-end test: Cyrillic input names,
one input that never changes, one text input, in the Windows-1251 HTML form the terminal saves.
Deterministic from the seed; writes the report and, with --expect, the rows as
"pass;profit;trades;pf;payoff;dd;dd%;parameters" (figures with "." marks)."""
import argparse
import random


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--passes", type=int, default=200)
    parser.add_argument("--seed", type=int, default=12)
    parser.add_argument("--out", required=True)
    parser.add_argument("--expect")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    rows = []
    for number in range(1, args.passes + 1):
        take = rng.choice(range(10, 101, 10))
        stop = rng.choice(range(20, 201, 20))
        lots = rng.choice(["0.1", "0.2", "0.5"])
        mode = rng.choice(["тренд", "флэт"])
        trades = rng.randint(20, 400)
        profit = round(rng.uniform(-3000, 6000), 2)
        dd = round(rng.uniform(100, 2500), 2)
        ddp = round(dd / 100 + rng.uniform(0, 5), 2)
        pf = round(rng.uniform(0.3, 3.0), 2)
        payoff = round(profit / trades, 2)
        params = (f"ТейкПрофит={take}; СтопЛосс={stop}; Лот={lots}; Режим={mode}; "
                  f"Комментарий=пробный запуск; Магик=777; ")
        rows.append((number, profit, trades, pf, payoff, dd, ddp, params))
    out = ['<html><head><title>Strategy Tester: Советник</title>'
           '<meta http-equiv="Content-Type" content="text/html; charset=windows-1251"></head>'
           '<body><table width=820 cellspacing=1 cellpadding=3 border=0>'
           '<tr bgcolor="#C0C0C0" align=right><td>Pass</td><td>Profit</td><td>Total trades</td>'
           '<td>Profit factor</td><td>Expected Payoff</td><td>Drawdown $</td>'
           '<td>Drawdown %</td></tr>']
    for (number, profit, trades, pf, payoff, dd, ddp, params) in rows:
        out.append(f'<tr align=right><td title="{params}">{number}</td>'
                   f'<td class=mspt>{profit:.2f}</td><td>{trades}</td>'
                   f'<td class=mspt>{pf:.2f}</td><td class=mspt>{payoff:.2f}</td>'
                   f'<td class=mspt>{dd:.2f}</td><td class=mspt>{ddp:.2f}</td></tr>')
    out.append('</table></body></html>')
    with open(args.out, "wb") as f:
        f.write("\n".join(out).encode("cp1251"))
    if args.expect:
        with open(args.expect, "wb") as f:
            for r in rows:
                line = f"{r[0]};{r[1]:.2f};{r[2]};{r[3]:.2f};{r[4]:.2f};{r[5]:.2f};{r[6]:.2f};{r[7]}"
                f.write((line + "\n").encode("cp1251"))


if __name__ == "__main__":
    main()

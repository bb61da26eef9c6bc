#!/usr/bin/env python3
"""The newer terminal's XML export, end to end as a user drives it, under Xvfb.

Writes an export with Russian headers, ss:Index gaps and a forward file beside it, loads it
through Qt's open dialog, sorts by profit (descending), filters "Прибыль" "Больше" 0, steps back,
opens the analysis window and exports its table as CSV (whose header must hold the export's
further figures and the forward ones), then saves the top pass as a .set file, which must be the
newer terminal's UTF-16 form of that pass's inputs.
"""
import argparse
import csv
import io
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import Desktop, Failure, copy_program, end_program, poll  # noqa: E402


def read_expect(path):
    """The rows the generator says a reader must give: pass, six figures, parameter text."""
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            fields = line.split("\t")
            rows.append((fields[0], fields[1:7], fields[7] if len(fields) > 7 else ""))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--export-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    work, program_folder, program = copy_program(args.vantrel, args.artefacts, "vantrel-export-")
    export = os.path.join(work, "прогон.xml")
    subprocess.run([sys.executable, args.export_tool, "--passes", "120", "--inputs", "4",
                    "--lang", "ru", "--index-gaps", "--forward", "--crlf", "--expect",
                    "--out", export], check=True)
    expected = read_expect(export + ".expect")
    csv_path = os.path.join(work, "таблица.csv")
    set_path = os.path.join(work, "лучший проход.set")

    # A screen that holds the main window and the analysis window one above the other.
    desktop = Desktop(args.artefacts, screen="1920x1900x24")
    vantrel = None
    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8",
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        vantrel = subprocess.Popen([program], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        main_window = desktop.window("Vantrel")
        # The main window at the top, the analysis window under it: neither covers the other.
        desktop.xdotool("windowmove", main_window, "0", "0")

        desktop.click(main_window, 8 + 84, 464 + 12)
        dialog = desktop.any_window(("Открыть", "Open"))
        time.sleep(0.3)
        desktop.type(dialog, export)
        desktop.keys(dialog, "Return")
        desktop.window(f"Vantrel - {export}")
        time.sleep(0.5)
        desktop.screenshot("x1-loaded")

        # Profit, twice: descending.
        desktop.click(main_window, 8 + 100 + 50, 8 + 10)
        time.sleep(0.2)
        desktop.click(main_window, 8 + 100 + 50, 8 + 10)
        time.sleep(0.3)

        desktop.click(main_window, 184 + 84, 464 + 12)
        form2 = desktop.window("Фильтр")
        desktop.keys(form2, "Tab", "Tab")
        desktop.type(form2, "0")
        desktop.keys(form2, "Return")
        desktop.gone("Фильтр")
        snapshot = os.path.join(program_folder, "1.flt")
        poll("snapshot 1", lambda: os.path.exists(snapshot))
        desktop.screenshot("x2-filtered")
        with open(snapshot, "rb") as f:
            first = [line.split(";") for line in f.read().decode("cp1251").split("\r\n") if line]
        if len(first) != len(expected):
            raise Failure(f"1.flt holds {len(first)} passes, the export {len(expected)}")
        profits = [float(r[1].replace(",", ".")) for r in first]
        if profits != sorted(profits, reverse=True):
            raise Failure("1.flt is not in the descending profit order that was shown")

        desktop.click(main_window, 360 + 12, 464 + 12)  # "<"
        time.sleep(0.5)
        desktop.screenshot("x3-stepped-back")

        # The analysis window, and its table as CSV (";" and "," decimals, the first form).
        desktop.click(main_window, 392 + 68, 464 + 12)
        analysis = desktop.window("Анализ проходов")
        desktop.xdotool("windowmove", analysis, "0", "560")
        time.sleep(1.0)
        desktop.screenshot("x4-analysis")
        desktop.click(analysis, 1200, 109)
        time.sleep(0.4)
        desktop.keys(analysis, "Down", "Return")
        save = desktop.any_window(("Сохранить как", "Save As", "Экспорт CSV"))
        time.sleep(0.3)
        desktop.keys(save, "ctrl+a")
        desktop.type(save, csv_path)
        desktop.keys(save, "Return")
        poll("the CSV file", lambda: os.path.exists(csv_path) and os.path.getsize(csv_path) > 0)
        with open(csv_path, encoding="utf-8-sig") as f:
            table = list(csv.reader(io.StringIO(f.read()), delimiter=";"))
        header = table[0]
        for column in ("Проход", "Прибыль", "Результат", "Коэффициент Шарпа",
                       "Форвард: Прибыль"):
            if column not in header:
                raise Failure(f"the analysis table has no column {column}: {header}")
        if len(table) - 1 != len(expected):
            raise Failure(f"the CSV holds {len(table) - 1} passes, the export {len(expected)}")

        # The top pass of the main list, saved as a .set file.
        desktop.click(main_window, 8 + 50, 8 + 20 + 8)
        desktop.keys(main_window, "Home")
        desktop.click(main_window, 712 + 140, 464 + 12)
        save = desktop.any_window(("Сохранить как", "Save As"))
        time.sleep(0.3)
        desktop.keys(save, "ctrl+a")
        desktop.type(save, set_path)
        desktop.keys(save, "Return")
        poll("the .set file", lambda: os.path.exists(set_path) and os.path.getsize(set_path) > 0)
        desktop.screenshot("x5-saved")
        top = first[0][0]
        params = next(p for number, _, p in expected if number == top)
        want = b"\xff\xfe" + (params.replace("; ", "\r\n") + "\r\n").encode("utf-16-le")
        got = open(set_path, "rb").read()
        if got != want:
            raise Failure(f".set file of pass {top} differs:\n got  {got!r}\n want {want!r}")
        if vantrel.poll() is not None:
            raise Failure("vantrel ended")
        print("e2e export: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e export failed: {failure}", file=sys.stderr)
        return 1
    finally:
        end_program(vantrel)
        desktop.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

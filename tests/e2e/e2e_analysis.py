#!/usr/bin/env python3
"""The analysis window end to end, as a user drives it: a real window under Xvfb, real clicks
and keys through xdotool.

Loads a report with Cyrillic input names, opens "Анализ проходов", sorts by an input, sets a
range on an input and on the recovery factor, exports the rows shown as CSV and reads it back,
applies the conditions to the main list (snapshot 1.flt), steps back with "<", selects a pass in
the table and saves its .set from the main window. Screenshots of every state stay in the
artefacts folder.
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
from e2e_test import Desktop, Failure, copy_program, end_program, poll, run  # noqa: E402

# Where the analysis window is put, beside the main window on a large screen.
ANALYSIS_AT = (0, 1210)  # below the main window, which the screen centres at y 701
SCREEN = "1920x1900x24"
# Places in the analysis window at its first-run size (1240 x 640), from its screenshots.
STRIP_Y = 80        # the conditions strip: column choice, "от", "до", "Применить к списку"
COLUMN_CHOICE_X = 160
FROM_X = 332
TO_X = 470
APPLY_X = 1180
EXPORT_AT = (1200, 109)
HEADER_Y = 135
# The splitter between the table and the charts; dragged to the right edge it gives the table
# the whole width, the charts folded away.
SPLITTER_X = 570
# The header of ТейкПрофит, the first input, with the table's whole width (its vertical header,
# the rows' places, is 75 pixels wide).
TAKE_PROFIT_X = 845 + 75
FIRST_ROW_Y = 153


def read_expect(path):
    rows = []
    with open(path, "rb") as f:
        for line in f.read().decode("cp1251").splitlines():
            cells = line.split(";")
            params = {}
            for piece in ";".join(cells[7:]).split(";"):
                piece = piece.strip()
                if "=" in piece:
                    name, value = piece.split("=", 1)
                    params[name.strip()] = value.strip()
            rows.append({"pass": cells[0], "profit": float(cells[1]), "trades": int(cells[2]),
                         "dd": float(cells[5]), "params": params,
                         "text": ";".join(cells[7:])})
    return rows


def read_csv(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\xef\xbb\xbf"):
        raise Failure(f"{path} has no byte-order mark")
    text = data[3:].decode("utf-8")
    return list(csv.reader(io.StringIO(text, newline=""), delimiter=";"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--report-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--display", default=":112")
    args = parser.parse_args()

    work, program_folder, program = copy_program(args.vantrel, args.artefacts, "vantrel-e2e-analysis-")
    home = os.path.join(work, "home")  # the program's settings go here, not to the user's
    os.makedirs(home)

    report = os.path.join(work, "отчёт.htm")
    expect = os.path.join(work, "report.expect")
    run(sys.executable, args.report_tool, "--shape", "analysis", "--order", "asc",
        "--passes", "200", "--seed", "12", "--out", report, "--expect", expect)
    expected = read_expect(expect)

    out_folder = os.path.join(work, "мои таблицы")
    os.makedirs(out_folder)

    desktop = Desktop(args.artefacts, screen=SCREEN, display=args.display)
    vantrel = None
    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        vantrel = subprocess.Popen([program], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        main_window = desktop.window("Vantrel")

        def save_through_dialog(path):
            """Types the path into Qt's save dialog; gives whether the file appeared."""
            save = desktop.any_window(("Сохранить как", "Save As"))
            time.sleep(0.3)
            desktop.keys(save, "ctrl+a")
            desktop.type(save, path)
            desktop.keys(save, "Return")
            return poll("the file or a message", lambda: (
                "saved" if os.path.exists(path) and os.path.getsize(path) > 0
                else "message" if any(t in desktop.titles()
                                      for t in ("Vantrel", "Анализ проходов - ошибка"))
                else None)) == "saved"

        # The button is disabled before the first load.
        desktop.click(main_window, 392 + 68, 464 + 12)
        time.sleep(0.5)
        if "Анализ проходов" in desktop.titles():
            raise Failure("the analysis window opened before any load")

        desktop.click(main_window, 8 + 84, 464 + 12)
        dialog = desktop.any_window(("Открыть", "Open"))
        time.sleep(0.3)
        desktop.type(dialog, report)
        desktop.keys(dialog, "Return")
        desktop.window(f"Vantrel - {report}")
        time.sleep(0.5)
        desktop.screenshot("a1-loaded")

        # "Анализ" opens the window; a second click brings the same one to the front.
        desktop.click(main_window, 392 + 68, 464 + 12)
        analysis = desktop.window("Анализ проходов")
        desktop.xdotool("windowmove", analysis, str(ANALYSIS_AT[0]), str(ANALYSIS_AT[1]))
        time.sleep(0.5)
        desktop.click(main_window, 392 + 68, 464 + 12)
        time.sleep(0.5)
        windows = [w for w in desktop.xdotool("search", "--onlyvisible", "--name", ".").split()
                   if desktop.xdotool("getwindowname", w, check=False) == "Анализ проходов"]
        if len(windows) != 1:
            raise Failure(f"{len(windows)} analysis windows after two clicks")
        desktop.screenshot("a2-opened")
        desktop.xdotool("mousemove", "--window", analysis, str(SPLITTER_X), "400")
        desktop.xdotool("mousedown", "1")
        for x in (700, 900, 1100, 1235):
            desktop.xdotool("mousemove", "--window", analysis, str(x), "400")
            time.sleep(0.1)
        desktop.xdotool("mouseup", "1")
        time.sleep(0.5)
        desktop.screenshot("a2-table-widened")

        def in_analysis(x, y):
            desktop.click(analysis, x, y)

        # Sort by ТейкПрофит.
        in_analysis(TAKE_PROFIT_X, HEADER_Y)
        time.sleep(0.5)
        desktop.screenshot("a3-sorted-by-input")

        # The conditions strip: the column choice, then "от" and "до".
        def choose_column(downs_from_current):
            in_analysis(COLUMN_CHOICE_X, STRIP_Y)
            time.sleep(0.4)
            keys = ["Down"] * abs(downs_from_current) if downs_from_current > 0 else \
                ["Up"] * abs(downs_from_current)
            desktop.keys(analysis, *keys, "Return")
            time.sleep(0.3)

        choose_column(6)  # from "Прибыль" (index 1) to "ТейкПрофит" (index 7)
        in_analysis(FROM_X, STRIP_Y)
        desktop.type(analysis, "20")
        in_analysis(TO_X, STRIP_Y)
        desktop.type(analysis, "50")
        time.sleep(0.3)
        choose_column(4)  # to "Фактор восстановления" (index 11)
        in_analysis(FROM_X, STRIP_Y)
        desktop.type(analysis, "0,5")
        time.sleep(0.5)
        desktop.screenshot("a4-conditions")

        want = [r for r in expected if 20 <= float(r["params"]["ТейкПрофит"]) <= 50
                and r["dd"] != 0 and r["profit"] / r["dd"] >= 0.5]
        want.sort(key=lambda r: float(r["params"]["ТейкПрофит"]))  # stable: pass order kept
        if not want:
            raise Failure("the generated report has no pass for the conditions")

        # Export what is shown: the first form (";" and ",").
        csv_path = os.path.join(out_folder, "анализ 1.csv")
        in_analysis(*EXPORT_AT)
        time.sleep(0.4)
        desktop.keys(analysis, "Down", "Return")
        if not save_through_dialog(csv_path):
            raise Failure("the CSV was not written")
        rows = read_csv(csv_path)
        header = rows[0]
        if header[:2] != ["Проход", "Прибыль"] or "ТейкПрофит" not in header:
            raise Failure(f"CSV header is {header}")
        got = [r[0] for r in rows[1:]]
        if got != [r["pass"] for r in want]:
            raise Failure(f"CSV rows {got} are not the passes {[r['pass'] for r in want]}")
        tp = header.index("ТейкПрофит")
        if any(not (20 <= float(r[tp].replace(",", ".")) <= 50) for r in rows[1:]):
            raise Failure("a CSV row breaks the range on ТейкПрофит")
        desktop.screenshot("a5-exported")

        # Apply to the list: one filter level, snapshot 1.flt with every pass.
        in_analysis(APPLY_X, STRIP_Y)
        poll("snapshot 1", lambda: os.path.exists(os.path.join(program_folder, "1.flt")))
        time.sleep(0.5)
        desktop.screenshot("a6-applied")
        snapshot = open(os.path.join(program_folder, "1.flt"), "rb").read()
        if snapshot.count(b"\r\n") != len(expected):
            raise Failure("1.flt does not hold every pass")
        # The main list now holds exactly the passes shown: an export without conditions.
        csv_after = os.path.join(out_folder, "после применения.csv")
        in_analysis(*EXPORT_AT)
        time.sleep(0.4)
        desktop.keys(analysis, "Down", "Return")
        if not save_through_dialog(csv_after):
            raise Failure("the second CSV was not written")
        after = [r[0] for r in read_csv(csv_after)[1:]]
        if after != [r["pass"] for r in want]:
            raise Failure(f"after applying, the list holds {after}")

        # "<" in the main window: all passes come back, and the level's line goes.
        desktop.click(main_window, 360 + 12, 464 + 12)
        time.sleep(1.0)
        desktop.screenshot("a7-stepped-back")
        csv_back = os.path.join(out_folder, "после отмены.csv")
        in_analysis(*EXPORT_AT)
        time.sleep(0.4)
        desktop.keys(analysis, "Down", "Down", "Return")  # the second form ("," and ".")
        if not save_through_dialog(csv_back):
            raise Failure("the third CSV was not written")
        back = list(csv.reader(io.StringIO(open(csv_back, "rb").read()[3:].decode("utf-8"),
                                           newline="")))
        if len(back) - 1 != len(expected):
            raise Failure(f"after '<' the table holds {len(back) - 1} passes")
        if any("," in cell for cell in back[1][1:7]):
            raise Failure("the second CSV form has decimal commas")

        # Select the top row of the table and save its .set from the main window.
        in_analysis(40, FIRST_ROW_Y)
        time.sleep(0.5)
        top = sorted(expected, key=lambda r: float(r["params"]["ТейкПрофит"]))[0]
        set_path = os.path.join(out_folder, "проход из анализа.set")
        desktop.click(main_window, 712 + 140, 464 + 12)
        if not save_through_dialog(set_path):
            raise Failure("the .set file was not written")
        display = top["text"].replace("; ", "\r\n").replace(";", "\r\n")
        want_set = display.encode("cp1251") + b"\r\n"
        if open(set_path, "rb").read() != want_set:
            raise Failure(f".set of pass {top['pass']} differs")
        desktop.screenshot("a8-saved-set")

        if vantrel.poll() is not None:
            raise Failure("vantrel ended")
        print("e2e analysis: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e analysis failed: {failure}", file=sys.stderr)
        return 1
    finally:
        end_program(vantrel)
        desktop.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

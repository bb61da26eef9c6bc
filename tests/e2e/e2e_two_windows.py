#!/usr/bin/env python3
"""Two Vantrel windows started from one program folder, side by side under Xvfb, each with its
own report given on the command line. Each filters, then steps back with "<" and saves its top
pass: each must get its own list back, never the other window's. Also checks where the
snapshots went (the first window beside the program, the second in a folder of its own under the
user data location) and that the second window's folder goes when it is ended.
"""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import time

from e2e_test import (Desktop, Failure, copy_program, end_program, poll, read_expected, run,
                      snapshot_rows)

# Two windows of 1001 pixels side by side.
SCREEN = "2100x700x24"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--report-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    work, program_folder, program = copy_program(args.vantrel, args.artefacts, "vantrel-e2e-two-")
    data_home = os.path.join(work, "data")

    # The same pass numbers in both reports, as two runs of one advisor have.
    reports = {}
    for name, passes, seed in (("first", 300, 7), ("second", 2000, 9)):
        report = os.path.join(work, f"{name}.htm")
        run(sys.executable, args.report_tool, "--passes", str(passes), "--params", "4",
            "--seed", str(seed), "--out", report, "--expect", report + ".expect")
        reports[name] = (report, read_expected(report + ".expect"))

    desktop = Desktop(args.artefacts, screen=SCREEN)
    windows = {}
    processes = {}
    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8",
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=data_home)
        for name, x in (("first", 0), ("second", 1060)):
            report = reports[name][0]
            processes[name] = subprocess.Popen([program, report], env=env, cwd=work,
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
            windows[name] = desktop.window(f"Vantrel - {report}")
            desktop.xdotool("windowmove", windows[name], str(x), "0")
        desktop.screenshot("1-both-opened-from-the-command-line")

        def filter_profit(window):
            desktop.click(window, 184 + 84, 464 + 12)
            form2 = desktop.window("Фильтр")
            desktop.keys(form2, "Tab", "Tab")
            desktop.type(form2, "0")
            desktop.keys(form2, "Return")
            desktop.gone("Фильтр")

        filter_profit(windows["first"])
        poll("the first window's snapshot",
             lambda: os.path.exists(os.path.join(program_folder, "1.flt")))
        filter_profit(windows["second"])
        own = poll("the second window's snapshot", lambda: glob.glob(
            os.path.join(data_home, "Vantrel", "snapshots-*", "1.flt")))
        desktop.screenshot("2-both-filtered")

        for name, path in (("first", os.path.join(program_folder, "1.flt")),
                           ("second", own[0])):
            passes = sorted(int(row[0]) for row in snapshot_rows(path))
            if passes != sorted(int(cells[0]) for cells, _ in reports[name][1]):
                raise Failure(f"{path} does not hold the {name} window's list")
        if glob.glob(os.path.join(program_folder, "2.flt")):
            raise Failure("a second snapshot appeared beside the program")

        for name in ("first", "second"):
            window = windows[name]
            desktop.click(window, 360 + 12, 464 + 12)  # "<"
            time.sleep(0.5)
            desktop.click(window, 8 + 50, 8 + 20 + 8)
            desktop.keys(window, "Home")
            set_path = os.path.join(work, f"{name}.set")
            desktop.click(window, 712 + 140, 464 + 12)
            save = desktop.any_window(("Сохранить как", "Save As"))
            time.sleep(0.3)
            desktop.keys(save, "ctrl+a")
            desktop.type(save, set_path)
            desktop.keys(save, "Return")
            poll(f"{set_path}", lambda: os.path.exists(set_path) and os.path.getsize(set_path))
            # After "<" the list is the loaded one again, in pass number order: pass 1 on top.
            params = next(p for cells, p in reports[name][1] if cells[0] == "1")
            want = params.replace("; ", "\r\n").replace(";", "\r\n").encode("cp1251") + b"\r\n"
            got = open(set_path, "rb").read()
            if got != want:
                raise Failure(f"the {name} window stepped back to another list:\n"
                              f" got  {got!r}\n want {want!r}")
        desktop.screenshot("3-both-stepped-back")

        processes["second"].send_signal(signal.SIGTERM)
        processes["second"].wait(timeout=10)
        if glob.glob(os.path.join(data_home, "Vantrel", "snapshots-*")):
            raise Failure("the second window's snapshot folder stayed after it ended")
        print("e2e two windows: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e failed: {failure}", file=sys.stderr)
        return 1
    finally:
        for process in processes.values():
            end_program(process)
        desktop.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

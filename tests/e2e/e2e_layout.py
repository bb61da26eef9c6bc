#!/usr/bin/env python3
"""The windows' layout on a low screen (1280 x 720), as a user meets it: a real window under
Xvfb, real clicks and keys through xdotool.

Makes the main window larger and presses "О программе" and "Анализ" where they are now, at the
bottom edge; the analysis window opens inside the screen; Esc and Ctrl+W close it. Screenshots
of every state stay in the artefacts folder.
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_test import Desktop, Failure, copy_program, end_program, run  # noqa: E402

SCREEN = "1280x720x24"
GROWN = (1270, 700)  # the main window made larger than its 1001 x 498


def geometry(desktop, window):
    out = desktop.xdotool("getwindowgeometry", "--shell", window)
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--report-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--display", default=":114")
    args = parser.parse_args()

    work, _, program = copy_program(args.vantrel, args.artefacts, "vantrel-e2e-layout-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    report = os.path.join(work, "landscape.htm")
    run(sys.executable, args.report_tool, "--landscape", "--out", report)

    desktop = Desktop(args.artefacts, screen=SCREEN, display=args.display)
    vantrel = None
    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        vantrel = subprocess.Popen([program, report], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        main_window = desktop.window(f"Vantrel - {report}")
        time.sleep(0.5)
        if geometry(desktop, main_window)[2:] != (1001, 498):
            raise Failure(f"the main window opened at {geometry(desktop, main_window)[2:]}")
        desktop.screenshot("l1-main-window")

        # Larger: the buttons keep to the bottom edge, "О программе" under the list's right end.
        desktop.xdotool("windowmove", main_window, "0", "0")
        desktop.xdotool("windowsize", main_window, str(GROWN[0]), str(GROWN[1]))
        time.sleep(0.8)
        desktop.screenshot("l2-main-window-larger")
        bottom = GROWN[1] - 34 + 12
        desktop.click(main_window, 536 + 84, bottom)
        about = desktop.window("О программе")
        desktop.keys(about, "Escape")
        desktop.gone("О программе")

        # "Анализ", also at the bottom edge: its window opens inside the screen.
        desktop.click(main_window, 392 + 68, bottom)
        analysis = desktop.window("Анализ проходов")
        time.sleep(1.0)
        x, y, width, height = geometry(desktop, analysis)
        if x < 0 or y < 0 or x + width > 1280 or y + height > 720:
            raise Failure(f"the analysis window lies at {x}, {y}, {width} x {height}")
        desktop.screenshot("l3-analysis-window")

        # Esc closes it; opened again, Ctrl+W closes it.
        desktop.keys(analysis, "Escape")
        desktop.gone("Анализ проходов")
        desktop.click(main_window, 392 + 68, bottom)
        analysis = desktop.window("Анализ проходов")
        time.sleep(0.5)
        desktop.keys(analysis, "ctrl+w")
        desktop.gone("Анализ проходов")

        if vantrel.poll() is not None:
            raise Failure("vantrel ended")
        print("e2e layout: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e layout failed: {failure}", file=sys.stderr)
        return 1
    finally:
        end_program(vantrel)
        desktop.stop()


if __name__ == "__main__":
    sys.exit(main())

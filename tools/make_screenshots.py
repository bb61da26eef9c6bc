#!/usr/bin/env python3
"""Makes the screenshots of the user guide (docs/images/) from the real program under Xvfb.

Starts build/vantrel on a generated report with a plateau and a spike, and takes a picture of
the main window, the filter dialog and the analysis window, each window on its own, as a trader
sees them. Run it again whenever
the windows change:

    python3 tools/make_screenshots.py --vantrel build/vantrel --out docs/images

Needs Xvfb, xdotool and ImageMagick's import (./test.sh installs them).
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
from e2e_test import Desktop, end_program, run  # noqa: E402

# Where the buttons lie in the main window at its opening size (1001 x 498).
LOAD_BUTTON = (8 + 84, 464 + 12)
FILTER_BUTTON = (184 + 84, 464 + 12)
ANALYSIS_BUTTON = (392 + 68, 464 + 12)
PROFIT_HEADER = (110, 18)


def grab(desktop, window, path):
    time.sleep(1.0)  # let the last change be painted
    run("import", "-window", window, path, env=desktop.env)
    print(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vantrel", default=os.path.join(HERE, "..", "build", "vantrel"))
    parser.add_argument("--out", default=os.path.join(HERE, "..", "docs", "images"))
    parser.add_argument("--display", default=None, help="an X display number such as :150")
    args = parser.parse_args()
    args.vantrel = os.path.abspath(args.vantrel)
    os.makedirs(args.out, exist_ok=True)

    work = tempfile.mkdtemp(prefix="vantrel-screenshots-")
    home = os.path.join(work, "home")
    os.makedirs(home)
    report = os.path.join(work, "EURUSD_H1_оптимизация.htm")
    run(sys.executable, os.path.join(HERE, "make_report.py"), "--landscape", "--out", report)

    desktop = Desktop(work, screen="1600x1000x24", display=args.display)
    vantrel = None
    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8", HOME=home,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local", "share"))
        vantrel = subprocess.Popen([args.vantrel, report], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        main_window = desktop.window(f"Vantrel - {report}")
        desktop.click(main_window, *PROFIT_HEADER)
        time.sleep(0.3)
        desktop.click(main_window, *PROFIT_HEADER)  # profit, highest first
        grab(desktop, main_window, os.path.join(args.out, "main-window.png"))

        desktop.click(main_window, *FILTER_BUTTON)
        dialog = desktop.window("Фильтр")
        grab(desktop, dialog, os.path.join(args.out, "filter-dialog.png"))
        desktop.keys(dialog, "Escape")
        desktop.gone("Фильтр")

        desktop.click(main_window, *ANALYSIS_BUTTON)
        analysis = desktop.window("Анализ проходов")
        desktop.xdotool("windowmove", analysis, "0", "0", check=False)
        desktop.xdotool("windowsize", analysis, "1280", "720", check=False)
        time.sleep(1.5)  # the stability columns fill in off the window's thread
        grab(desktop, analysis, os.path.join(args.out, "analysis-window.png"))
    finally:
        end_program(vantrel)
        desktop.stop()


if __name__ == "__main__":
    main()

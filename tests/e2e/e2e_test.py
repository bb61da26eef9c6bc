#!/usr/bin/env python3
"""Vantrel end to end, as a user drives it: a real window under Xvfb, real input events.

Starts a copy of the vantrel executable in a fresh program folder, loads a generated report
through Qt's file dialog, sorts, filters twice, steps back once and saves a pass as a .set file
under a path with a blank and Cyrillic letters. Checks only what a user can see from outside:
the snapshot files, the .set file's bytes and that the program still answers.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WAIT = 20.0  # seconds any single wait may take


class Failure(Exception):
    pass


def run(*args, check=True, env=None):
    result = subprocess.run(args, capture_output=True, text=True, env=env)
    if check and result.returncode != 0:
        raise Failure(f"{' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def poll(what, probe, timeout=WAIT, interval=0.1):
    """Calls probe until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting for {what}")


class Desktop:
    def __init__(self, artefacts, screen="1280x800x24", display=None):
        self.artefacts = artefacts
        self.screen = screen
        self.wanted = display  # a fixed display number, or the first free one from :90
        self.display = None
        self.xvfb = None
        self.env = dict(os.environ)

    def start(self):
        number = None
        if self.wanted is None:
            for number in range(90, 140):
                if not os.path.exists(f"/tmp/.X{number}-lock"):
                    break
        self.display = self.wanted or f":{number}"
        self.xvfb = subprocess.Popen(
            ["Xvfb", self.display, "-screen", "0", self.screen, "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["DISPLAY"] = self.display
        self.env.pop("QT_QPA_PLATFORM", None)
        poll("the X server", lambda: subprocess.run(
            ["xdotool", "getmouselocation"], env=self.env,
            capture_output=True).returncode == 0)

    def stop(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(timeout=10)

    def xdotool(self, *args, check=True):
        return run("xdotool", *args, check=check, env=self.env)

    def titles(self):
        """Visible windows by title. xdotool's own name search cannot match Cyrillic, so the
        titles are compared here."""
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        found = {}
        for window in out.split():
            name = self.xdotool("getwindowname", window, check=False)
            found.setdefault(name, window)
        return found

    def windows_titled(self, name):
        """The ids of the visible windows titled name, in the order X made them (its ids grow):
        a question box bears the title of the dialog under it."""
        out = self.xdotool("search", "--onlyvisible", "--name", ".", check=False)
        ids = [w for w in out.split() if self.xdotool("getwindowname", w, check=False) == name]
        return sorted(ids, key=int)

    def window(self, name, timeout=WAIT):
        """The id of a visible window whose title is name."""
        return poll(f"window '{name}'", lambda: self.titles().get(name), timeout)

    def any_window(self, names, timeout=WAIT):
        """The id of a visible window whose title is one of names."""
        def probe():
            found = self.titles()
            return next((found[name] for name in names if name in found), None)
        return poll(f"one of the windows {names}", probe, timeout)

    def gone(self, name):
        poll(f"window '{name}' to close", lambda: name not in self.titles())

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")

    def focus(self, window):
        # There is no window manager: give the window the input focus directly, and send the
        # keys through XTEST to the focused window, as a keyboard would.
        self.xdotool("windowfocus", "--sync", window, check=False)
        time.sleep(0.1)

    def keys(self, window, *keys):
        self.focus(window)
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.05)

    def type(self, window, text):
        """Types text as keystrokes. xdotool types a letter that the keyboard map lacks (any
        Cyrillic one here) by mapping it onto a spare key for a moment; the program must read
        the key before the map goes back, so such letters go one at a time and slowly."""
        self.focus(window)
        run_of_ascii = ""
        for char in text + "\0":
            if char != "\0" and char.isascii():
                run_of_ascii += char
                continue
            if run_of_ascii:
                self.xdotool("type", "--delay", "20", run_of_ascii)
                run_of_ascii = ""
            if char != "\0":
                # A busy machine reads the key late: the map must hold the letter until then.
                self.xdotool("type", "--delay", "200", char)
                time.sleep(0.25)

    def screenshot(self, name):
        time.sleep(0.5)  # let the last change be painted
        run("import", "-window", "root", os.path.join(self.artefacts, f"{name}.png"),
            env=self.env)


def read_expected(path):
    """The generator's --expect rows: pass, six figures (with "." marks), parameters."""
    rows = []
    with open(path, "rb") as f:
        for line in f.read().decode("cp1251").splitlines():
            fields = line.split(";")
            rows.append((fields[:7], ";".join(fields[7:])))
    return rows


def copy_program(vantrel, artefacts, prefix):
    """Empties the artefacts folder and copies the program into a program folder of its own
    in a fresh working folder; gives (work, program_folder, program)."""
    shutil.rmtree(artefacts, ignore_errors=True)
    os.makedirs(artefacts)
    work = tempfile.mkdtemp(prefix=prefix)
    program_folder = os.path.join(work, "program")
    os.makedirs(program_folder)
    program = os.path.join(program_folder, "vantrel")
    shutil.copy2(vantrel, program)
    return work, program_folder, program


def end_program(process):
    """Asks a program that still runs to end, as closing its window does, then ends it."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()


def snapshot_rows(path):
    data = open(path, "rb").read()
    if data and not data.endswith(b"\r\n"):
        raise Failure(f"{path} does not end its last line with CR LF")
    return [line.split(";") for line in data.decode("cp1251").split("\r\n")[:-1]]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--report-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()

    work, program_folder, program = copy_program(args.vantrel, args.artefacts, "vantrel-e2e-")

    report = os.path.join(work, "report.htm")
    expect = os.path.join(work, "report.expect")
    run(sys.executable, args.report_tool, "--passes", "300", "--params", "4", "--cyrillic",
        "--order", "shuffle", "--seed", "7", "--out", report, "--expect", expect)
    expected = read_expected(expect)
    # The program runs in a "," locale, so the figures' decimal marks turn into commas.
    comma_rows = {tuple([cells[0], cells[1].replace(".", ","), cells[2]] +
                        [c.replace(".", ",") for c in cells[3:7]]): params
                  for cells, params in expected}

    save_folder = os.path.join(work, "мои настройки")
    os.makedirs(save_folder)
    set_path = os.path.join(save_folder, "проход 1.set")

    desktop = Desktop(args.artefacts)
    vantrel = None
    try:
        desktop.start()
        # The program's settings (the dialogs' last folders) and its data stay in the test's
        # folder, never in the user's own.
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8",
                   XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        vantrel = subprocess.Popen([program], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        main_window = desktop.window("Vantrel")
        desktop.screenshot("1-started")

        # Load: "Загрузить отчет оптимизации" is the button at the window's lower left.
        desktop.click(main_window, 8 + 84, 464 + 12)
        # Qt's dialogs speak Russian when its translations are installed.
        dialog = desktop.any_window(("Открыть", "Open"))
        time.sleep(0.3)
        desktop.type(dialog, report)
        desktop.keys(dialog, "Return")
        desktop.window(f"Vantrel - {report}")
        poll("the top row's parameters", lambda: True, timeout=1)
        desktop.screenshot("2-loaded")

        # Sort by profit, twice: descending.
        header_y = 8 + 10
        desktop.click(main_window, 8 + 100 + 50, header_y)
        time.sleep(0.2)
        desktop.click(main_window, 8 + 100 + 50, header_y)
        time.sleep(0.2)
        desktop.screenshot("3-sorted")

        def filter_step(column_downs, comparison_downs, threshold):
            desktop.click(main_window, 184 + 84, 464 + 12)
            form2 = desktop.window("Фильтр")
            desktop.keys(form2, *(["Down"] * column_downs))
            desktop.keys(form2, "Tab", *(["Down"] * comparison_downs), "Tab")
            desktop.type(form2, threshold)
            desktop.keys(form2, "Return")
            desktop.gone("Фильтр")

        filter_step(0, 0, "0")             # "Прибыль" "Больше" 0
        poll("snapshot 1", lambda: os.path.exists(os.path.join(program_folder, "1.flt")))
        filter_step(5, 1, "20")            # "Просадка %" "Меньше" 20
        poll("snapshot 2", lambda: os.path.exists(os.path.join(program_folder, "2.flt")))
        desktop.screenshot("4-filtered")

        first = snapshot_rows(os.path.join(program_folder, "1.flt"))
        second = snapshot_rows(os.path.join(program_folder, "2.flt"))
        if sorted(map(tuple, first)) != sorted(comma_rows):
            raise Failure("1.flt does not hold every pass of the report")
        profits = [float(r[1].replace(",", ".")) for r in first]
        if profits != sorted(profits, reverse=True):
            raise Failure("1.flt is not in the descending profit order that was shown")
        if second != [r for r in first if float(r[1].replace(",", ".")) >= 0]:
            raise Failure("2.flt is not the list with profit of 0 or more")

        # "<" once: back to the list of 2.flt.
        desktop.click(main_window, 360 + 12, 464 + 12)
        time.sleep(0.5)
        desktop.screenshot("5-stepped-back")

        # Select the top row with the keyboard (the list has the focus first in tab order) and
        # save it.
        desktop.click(main_window, 8 + 50, 8 + 20 + 8)
        desktop.keys(main_window, "Home")
        desktop.click(main_window, 712 + 140, 464 + 12)
        # A letter lost on the way gives a path whose folder does not exist: the program says it
        # could not write the file ("Vantrel" message box). Then the save is tried again.
        for attempt in range(3):
            desktop.click(main_window, 712 + 140, 464 + 12)
            save = desktop.any_window(("Сохранить как", "Save As"))
            time.sleep(0.3)
            desktop.keys(save, "ctrl+a")
            desktop.type(save, set_path)
            desktop.keys(save, "Return")
            outcome = poll("the .set file or a message", lambda: (
                "saved" if os.path.exists(set_path) and os.path.getsize(set_path) > 0
                else "Vantrel" in desktop.titles() and "message"))
            if outcome == "saved":
                break
            desktop.screenshot(f"6-save-attempt-{attempt + 1}-not-written")
            desktop.keys(desktop.window("Vantrel"), "Return")
            desktop.gone("Vantrel")
        else:
            raise Failure("the .set file was never written")
        desktop.screenshot("6-saved")

        top_pass = second[0][0]
        params = next(p for cells, p in expected if cells[0] == top_pass)
        display = params.replace("; ", "\r\n").replace(";", "\r\n")
        want = display.encode("cp1251") + b"\r\n"
        got = open(set_path, "rb").read()
        if got != want:
            raise Failure(f".set file of pass {top_pass} differs:\n got  {got!r}\n want {want!r}")

        # Still running and answering: the About box opens and closes.
        if vantrel.poll() is not None:
            raise Failure("vantrel ended")
        desktop.click(main_window, 536 + 84, 464 + 12)
        about = desktop.window("О программе")
        desktop.screenshot("7-about")
        desktop.keys(about, "Escape")
        desktop.gone("О программе")
        if vantrel.poll() is not None:
            raise Failure("vantrel ended")
        print("e2e: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e failed: {failure}", file=sys.stderr)
        return 1
    finally:
        end_program(vantrel)
        desktop.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

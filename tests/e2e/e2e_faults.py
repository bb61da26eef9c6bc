#!/usr/bin/env python3
"""Vantrel under faults, as a user meets them: a real window under Xvfb, real input events.

Saves a .set file over an existing one on a full disk (a 64 KiB tmpfs, so it needs root; the
test is skipped otherwise), chooses a FIFO as the report, and loads a report whose one pass has a
100 MB parameter text, then saves that pass. Checks what a user can see from outside: the old
file kept byte for byte and the message that tells why, the window answering after each step
(the About box opens and closes), and the giant pass's .set file whole.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

from e2e_test import Desktop, Failure, copy_program, end_program, poll

SKIP = 77
GIANT = 100 << 20


def report_bytes(tool, rows):
    """A report of the given rows, each as its title and its seven cells, through the project's
    report generator."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(tool)))
    import make_report  # noqa: E402
    return make_report.report_bytes([(title, cells[0], cells[1:]) for title, cells in rows])


def fill(folder):
    """Fills the filesystem of the folder until no byte is left."""
    fd = os.open(os.path.join(folder, "filler"), os.O_WRONLY | os.O_CREAT, 0o644)
    try:
        while True:
            os.write(fd, b"f" * 4096)
    except OSError:
        pass
    finally:
        os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--report-tool", required=True)
    parser.add_argument("--artefacts", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("e2e faults: skipped, mounting a tiny tmpfs needs root")
        return SKIP

    work, program_folder, program = copy_program(args.vantrel, args.artefacts, "vantrel-faults-")

    small = os.path.join(work, "small.htm")
    with open(small, "wb") as out:
        out.write(report_bytes(args.report_tool, [
            ("Lots=0.1; Stop=50; ", ["1", "120.5", "10", "1.5", "12.05", "40.0", "4.0"]),
            ("Lots=0.2; Stop=60; ", ["2", "-30.0", "8", "0.7", "-3.75", "50.0", "5.0"])]))
    fifo = os.path.join(work, "fifo.htm")
    os.mkfifo(fifo)
    giant = os.path.join(work, "giant.htm")
    with open(giant, "wb") as out:
        out.write(report_bytes(args.report_tool, [
            ("Big=" + "x" * GIANT + "; ", ["1", "10.5", "3", "1.2", "0.5", "4.0", "1.0"]),
            ("A=2; B=3; ", ["2", "-3.0", "4", "0.8", "-0.7", "5.0", "2.0"])]))
    giant_set = os.path.join(work, "giant.set")

    tiny = os.path.join(work, "tiny")
    os.makedirs(tiny)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", tiny]).returncode != 0:
        shutil.rmtree(work, ignore_errors=True)
        print("e2e faults: skipped, a tmpfs cannot be mounted here")
        return SKIP
    old_set = os.path.join(tiny, "old.set")
    with open(old_set, "wb") as out:
        out.write(b"Old=1\r\n")
    fill(tiny)

    desktop = Desktop(args.artefacts)
    vantrel = None

    def answers(window):
        """The window's event loop runs: the About box opens and closes. The caption comes
        before the load's last steps, and a press while a command runs is refused, so a press
        that opens nothing is tried again."""
        def opened_by_a_press():
            desktop.click(window, 536 + 84, 464 + 12)
            try:
                return desktop.window("О программе", timeout=1.5)
            except Failure:
                return None
        about = poll("the About box", opened_by_a_press)
        desktop.keys(about, "Escape")
        desktop.gone("О программе")
        if vantrel.poll() is not None:
            raise Failure("vantrel ended")

    def load(window, path, caption=None):
        desktop.click(window, 8 + 84, 464 + 12)
        dialog = desktop.any_window(("Открыть", "Open"))
        time.sleep(0.3)
        desktop.type(dialog, path)
        desktop.keys(dialog, "Return")
        desktop.window(f"Vantrel - {caption or path}")

    def save_top_row(window, path):
        desktop.click(window, 8 + 50, 8 + 20 + 8)
        desktop.keys(window, "Home")
        desktop.click(window, 712 + 140, 464 + 12)
        save = desktop.any_window(("Сохранить как", "Save As"))
        time.sleep(0.3)
        desktop.keys(save, "ctrl+a")
        desktop.type(save, path)
        desktop.keys(save, "Return")

    try:
        desktop.start()
        env = dict(desktop.env, LC_ALL="ru_RU.UTF-8", LANG="ru_RU.UTF-8")
        vantrel = subprocess.Popen([program], env=env, cwd=work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        main_window = desktop.window("Vantrel")

        # A full disk: the old file stays as it was and the message says why.
        load(main_window, small)
        save_top_row(main_window, old_set)
        # The file is there, so Qt asks whether to replace it, in a box titled as the dialog
        # under it, its "No" chosen: answered once it is there, Tab going to "Yes" and the space
        # bar pressing it (keys every keyboard map has: a letter that xdotool maps for a moment
        # can reach the program before the new map does).
        def replace_question():
            for title in ("Сохранить как", "Save As"):
                windows = desktop.windows_titled(title)
                if len(windows) >= 2:
                    return windows[-1]
            return None
        question = poll("the question whether to replace the file", replace_question)
        desktop.screenshot("1-replace-asked")
        desktop.keys(question, "Tab", "space")
        message = desktop.window("Vantrel")
        desktop.screenshot("2-full-disk-message")
        with open(old_set, "rb") as saved:
            if saved.read() != b"Old=1\r\n":
                raise Failure("the old .set file changed on a full disk")
        if sorted(os.listdir(tiny)) != ["filler", "old.set"]:
            raise Failure(f"files left on the full disk: {sorted(os.listdir(tiny))}")
        desktop.keys(message, "Return")
        desktop.gone("Vantrel")
        answers(main_window)

        # A FIFO that nobody writes to is told at once as a file that cannot be read; the list
        # of the report before stays, under its caption.
        load(main_window, fifo, caption=small)
        message = desktop.window("Vantrel")
        desktop.screenshot("3-fifo-told")
        desktop.keys(message, "Return")
        desktop.gone("Vantrel")
        desktop.window(f"Vantrel - {small}")
        answers(main_window)

        # A pass with a 100 MB parameter text: the window answers, the save writes it whole.
        load(main_window, giant)
        answers(main_window)
        desktop.screenshot("4-giant-loaded")
        save_top_row(main_window, giant_set)
        poll("the giant .set file", lambda: os.path.exists(giant_set)
             and os.path.getsize(giant_set) == 4 + GIANT + 4, timeout=60)
        with open(giant_set, "rb") as saved:
            if saved.read() != b"Big=" + b"x" * GIANT + b"\r\n\r\n":
                raise Failure("the giant pass's .set file differs")
        answers(main_window)
        desktop.screenshot("5-giant-saved")
        print("e2e faults: 1 passed, 0 failed")
        return 0
    except Failure as failure:
        desktop.screenshot("failure")
        print(f"e2e faults failed: {failure}", file=sys.stderr)
        return 1
    finally:
        end_program(vantrel)
        desktop.stop()
        subprocess.run(["umount", "-l", tiny])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The report generator as a user runs it: its help names every mode, --landscape is an option
like any other, the analysis window's sample is what its test relies on, and what it writes
others may read."""
import argparse
import os
import stat
import subprocess
import sys
import tempfile
import unittest

TOOLS = None


def run(*arguments, umask=0o022):
    def set_mask():
        os.umask(umask)
    return subprocess.run([sys.executable, os.path.join(TOOLS, "make_report.py"), *arguments],
                          capture_output=True, text=True, preexec_fn=set_mask, check=False)


class MakeReport(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_help_lists_landscape(self):
        done = run("--help")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("--landscape", done.stdout)

    def test_landscape_in_any_position(self):
        for arguments in (["--landscape", "--out", self.path("first.htm")],
                          ["--out", self.path("last.htm"), "--landscape"],
                          ["--grid", "A=1:1:3", "--landscape", "--out", self.path("middle.htm")]):
            with self.subTest(arguments=arguments):
                done = run(*arguments)
                self.assertEqual(done.returncode, 0, done.stderr)
                out = arguments[arguments.index("--out") + 1]
                with open(out, "rb") as report:
                    self.assertIn(b'<td title="', report.read())

    def test_analysis_sample(self):
        # What the analysis window's end-to-end test relies on: the six inputs with Cyrillic
        # names in every pass, a text input, and two inputs that never change.
        out, expect = self.path("sample.htm"), self.path("sample.expect")
        done = run("--shape", "analysis", "--order", "asc", "--passes", "40", "--seed", "12",
                   "--out", out, "--expect", expect)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(expect, "rb") as f:
            lines = f.read().decode("cp1251").splitlines()
        self.assertEqual([line.split(";")[0] for line in lines], [str(n) for n in range(1, 41)])
        values = {}
        for line in lines:
            for piece in filter(None, line.split(";")[7:]):
                name, value = piece.strip().split("=", 1)
                values.setdefault(name, set()).add(value)
        self.assertEqual(list(values), ["ТейкПрофит", "СтопЛосс", "Лот", "Режим", "Комментарий",
                                        "Магик"])
        self.assertEqual(values["Режим"], {"тренд", "флэт"})
        self.assertEqual(values["Комментарий"], {"пробный запуск"})
        self.assertEqual(values["Магик"], {"777"})
        self.assertGreater(len(values["ТейкПрофит"]), 1)

    def test_files_readable_by_others(self):
        for name, arguments in (("plain.htm", ["--passes", "3"]),
                                ("landscape.htm", ["--landscape"])):
            with self.subTest(name=name):
                out = self.path(name)
                done = run(*arguments, "--out", out)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(out).st_mode), 0o644)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tools", required=True)
    known, rest = parser.parse_known_args()
    TOOLS = known.tools
    unittest.main(argv=[sys.argv[0], *rest])

# SPDX-License-Identifier: BSD-2-Clause

"""Tests the model in a program that embeds Python, as it is installed: the folder lib of VELMORA holds our package alone.

The environment variable VELMORA_TEST_PROGRAM names tests/python/LoadsConfiguration.
"""

import os
import random
import shutil
import string
import subprocess
import unittest
from pathlib import Path

import velmora
from support import ModelTest, run
from velmora.infra.model.rules import fault_of_name, fault_of_value
from velmora.infra.model.store import Change

PROGRAM = os.environ.get("VELMORA_TEST_PROGRAM", "")


class ProgramTest(ModelTest):
    def setUp(self) -> None:
        super().setUp()
        self.tree = self.folder / "tree"
        shutil.copytree(next(iter(velmora.__path__)), self.tree / "lib" / "velmora")
        standard_library = self.tree / "data" / "Python-2.5" / "Lib"
        standard_library.parent.mkdir(parents=True)
        standard_library.symlink_to(Path(os.__file__).parent)

    def load(self, *sources: str) -> str:
        """Returns what the program writes."""
        inherited = {name: value for name, value in os.environ.items()
                     if name not in ("PYTHONPATH", "PYTHONHOME", "LD_PRELOAD")}
        done = subprocess.run([PROGRAM, *sources], capture_output=True, text=True, timeout=60, check=False, cwd=self.folder,
                              env={**inherited, "VELMORA": str(self.tree)})
        self.assertEqual(("", 0), (done.stderr, done.returncode))
        return done.stdout.rstrip("\n") + "\n"

    def error(self, kind: str, text: str) -> str:
        """Returns the lines of an error of the model."""
        module = f"{self.tree}/lib/velmora/infra/ConfigPropertiesModel.py"
        lines = Path(module).read_text().splitlines()
        number = next(number for number, line in enumerate(lines, 1) if "with_traceback" in line)
        return ("ERROR keswardin.python.EmbeddedInterpreter: Embedded Python Interpreter Exception :\n"
                "Traceback (most recent call last):\n"
                f'  File "{module}", line {number}, in getPropertyNameValuesForGivenSetsAndHostnames\n'
                f"    {lines[number - 1].strip()}\n"
                f"velmora.infra.model.failure.{kind}: {text}\n")

    def test_a_program_has_the_parameters_of_its_database(self) -> None:
        def fill(change: Change) -> None:
            change.create_set("common")
            change.create_set("site-a", "common")
            change.set("common", "keswardin.exitTimeoutSec", "10")
            change.set("common", "keswardin.killTimeoutSec", "20")
            change.set("site-a", "keswardin.exitTimeoutSec", "11")
            change.set("site-a", "keswardin.exitTimeoutSec", "12", host="gw1")
        self.store(fill)
        self.assertEqual("loaded: true\nkeswardin.exitTimeoutSec=12\nkeswardin.killTimeoutSec=20\n",
                         self.load(self.url("sets=site-a&hostnames=gw1")))

    def test_a_tag_of_a_value_is_replaced(self) -> None:
        def fill(change: Change) -> None:
            change.create_set("a")
            change.set("a", "log4cplus.a", "${log4cplus.b}/x", tags=True)
            change.set("a", "log4cplus.b", "/var")
        self.store(fill)
        self.assertEqual("loaded: true\nlog4cplus.b=/var\nlog4cplus.a=/var/x\n", self.load(self.url("sets=a")))

    def test_a_database_that_is_away_is_one_error_and_the_next_source_is_read(self) -> None:
        url = self.url("sets=a")
        other = self.folder / "other.cfg"
        other.write_text("keswardin.exitTimeoutSec = 3\n")
        self.assertEqual(
            self.error("SourceAway", f"cannot read the configuration from {url}: {self.file}: No such file or directory; "
                                     "correct the path, or make the file with velmora-config init")
            + f"ERROR keswardin.infra.GlobalConfig: failed to initialize global config from {url}\n"
            "loaded: false\nkeswardin.exitTimeoutSec=3\n", self.load(url, str(other)))

    def test_the_driver_of_postgresql_is_found(self) -> None:
        url = "postgresql://127.0.0.1/x?sets=a&port=1"
        self.assertEqual(
            self.error("SourceAway", f"cannot read the configuration from {url}: no connection to 127.0.0.1, port 1: Connection "
                                     "refused; start the server, or correct the host or port= in the URL")
            + f"ERROR keswardin.infra.GlobalConfig: failed to initialize global config from {url}\nloaded: false\n",
            self.load(url))

    def test_a_snapshot_takes_the_place_of_a_database_with_a_warning(self) -> None:
        def fill(change: Change) -> None:
            change.create_set("a")
            change.set("a", "keswardin.exitTimeoutSec", "10")
        self.store(fill)
        url = self.url(f"sets=a&hostnames=gw1&snapshot={self.folder}/last.cfg")
        good = self.load(url)
        self.assertEqual("loaded: true\nkeswardin.exitTimeoutSec=10\n", good)
        self.file.unlink()
        warning, _, rest = self.load(url).partition("\n")
        self.assertRegex(warning, r"^WARN keswardin\.infra\.GlobalConfig: cannot read the configuration from .*"
                                  r"; the snapshot .*/last\.cfg of .*, which is \d+ s old, takes its place$")
        self.assertEqual(good, rest)

    def test_no_line_of_the_log_holds_a_password(self) -> None:
        for url in ("postgresql://gw:hunter2@127.0.0.1/x?sets=a", "postgresql://127.0.0.1/x?sets=a&password=hunter2",
                    "postgresql://127.0.0.1/x?sslp%61ssword=hunter2", "sqlite://gw:hun/ter2@/x?sets=a"):
            text = self.load("--debug", url)
            self.assertIn("Config URL: ", text)
            self.assertIn("loaded: false", text)
            self.assertNotIn("ter2", text)

    def test_names_and_values_come_out_of_the_librarys_own_reader_as_they_went_in(self) -> None:
        choice = random.Random(19)
        characters = string.printable + "ü€\U0001f600\u2028\x85\xa0" + "=#$\"'\\{}. " * 5
        expected: dict[str, str] = {}
        while len(expected) < 1000:
            name = "log4cplus." + "".join(choice.choices(characters, k=choice.randint(1, 12)))
            # What looks like a number is stored as one.
            value = "".join(choice.choices(characters, k=choice.randint(0, 12))) + choice.choice(("", "~"))
            if not value.endswith("~") and (any(digit in value for digit in string.digits) or len(value) < 6):
                value = ""
            if fault_of_name(name) is None and fault_of_value(value) is None:
                expected[name] = value

        def fill(change: Change) -> None:
            change.create_set("a")
            for name, value in expected.items():
                change.set("a", name, value)
        self.store(fill)
        lines = self.load(self.url("sets=a")).rstrip("\n").split("\n")
        self.assertEqual("loaded: true", lines[0])
        self.assertEqual(sorted(f"{name}={value}" for name, value in expected.items()), sorted(lines[1:]))


class SearchPathTest(unittest.TestCase):
    def test_a_python_with_paths_of_its_own_keeps_them(self) -> None:
        done = run("import sys\nbefore = list(sys.path)\nimport velmora.infra.ConfigPropertiesModel\n"
                   "print(before == sys.path)")
        self.assertEqual(("True\n", ""), (done.stdout, done.stderr))

    def test_a_python_without_them_gets_those_of_the_machine(self) -> None:
        done = run("import sys\n"
                   "sys.path[:] = [entry for entry in sys.path if 'dynload' not in entry and 'packages' not in entry]\n"
                   "before = list(sys.path)\n"
                   "from velmora.infra.model.search_path import add_machine_directories\n"
                   "add_machine_directories()\nadd_machine_directories()\nprint(sys.path[len(before):])")
        self.assertEqual(("['/usr/lib/python3.11/lib-dynload', '/usr/lib/python3/dist-packages']\n", ""),
                         (done.stdout, done.stderr))


if __name__ == "__main__":
    unittest.main()

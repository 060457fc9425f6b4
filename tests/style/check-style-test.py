#!/usr/bin/env python3
"""scripts/check-style on a small git work tree made for each case in a temporary folder, with the
project's .clang-format: a C++ file, a script known by its first line, a library known by its ending
and files the check must leave alone; each case breaks one rule and must be told by file and line."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-style")

TRACKED = {
    "src/Twice.cpp": '#include "Twice.h"\n\nint Twice(int value) { return value * 2; }\n',
    "src/Twice.h": "#pragma once\n\nint Twice(int value);\n",
    "scripts/twice": '#!/usr/bin/env bash\nset -euo pipefail\n# shellcheck source=tests/lib.sh\n'
                     'source "$(dirname "$0")/../tests/lib.sh"\ntwice "$1"\n',
    "tests/lib.sh": '# shellcheck shell=bash\ntwice() {\n  echo $(("$1" * 2))\n}\n',
    # Tabs are a Makefile's own and a program in Python is not shell.
    "packaging/rules": "#!/usr/bin/make -f\n%:\n\tdh $@\n",
    "tools/twice.py": "#!/usr/bin/env python3\nif True:\n\tprint(2)\n",
}
# Not tracked: git does not list it, so it is not the project's.
UNTRACKED = {"build/Generated.cpp": "int  Generated( ){return 1;}\n"}

# name, the files changed or added (and tracked), lines the check must print
BROKEN = [
    ("C++ that .clang-format writes otherwise",
     {"src/Twice.cpp": '#include "Twice.h"\n\nint Twice(int value){return value*2;}\n'},
     ["src/Twice.cpp:3: not as .clang-format writes it (clang-format -i src/Twice.cpp)"]),
    ("a shellcheck finding in a script known by its first line",
     {"scripts/twice": '#!/usr/bin/env bash\nset -euo pipefail\n# shellcheck source=tests/lib.sh\n'
                       'source "$(dirname "$0")/../tests/lib.sh"\ntwice $1\n'},
     ["scripts/twice:5:7: ", "[SC2086]"]),
    ("a shellcheck finding in a script run by /bin/sh with another ending",
     {"packaging/postrm": "#!/bin/sh\nset -e\nrm -rf /var/lib/twice/$1\n"},
     ["packaging/postrm:3:", "[SC2086]"]),
    ("a shellcheck finding in a library known by its ending",
     {"tests/lib.sh": '# shellcheck shell=bash\ntwice() {\n  echo $(("$1" * 2))\n}\nunused=1\n'},
     ["tests/lib.sh:5:1: ", "[SC2034]"]),
    ("a script indented by tabs",
     {"tests/lib.sh": '# shellcheck shell=bash\ntwice() {\n\techo $(("$1" * 2))\n\t\n}\n'},
     ["tests/lib.sh:3: indented by a tab, 2 lines in all; shell is indented by two spaces"]),
    ("a tab after spaces",
     {"tests/lib.sh": '# shellcheck shell=bash\ntwice() {\n  \techo $(("$1" * 2))\n}\n'},
     ["tests/lib.sh:3: indented by a tab; shell is indented by two spaces"]),
]


def check(tree):
    return subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True, timeout=120)


class CheckStyle(unittest.TestCase):
    def tree(self, changes):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        for name, text in {**TRACKED, **changes, **UNTRACKED}.items():
            path = os.path.join(work.name, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        shutil.copy(os.path.join(ROOT, ".clang-format"), work.name)
        subprocess.run(["git", "init", "-q", work.name], check=True)
        subprocess.run(["git", "add", ".clang-format", *TRACKED, *changes], cwd=work.name, check=True)
        return work.name

    def test_a_tree_in_style_passes_silently(self):
        result = check(self.tree({}))
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_each_broken_rule_is_told_with_its_place(self):
        for name, changes, parts in BROKEN:
            with self.subTest(name):
                result = check(self.tree(changes))
                self.assertEqual(result.returncode, 1, result.stderr)
                told = [line for line in result.stderr.splitlines() if parts[0] in line]
                self.assertEqual(len(told), 1, result.stderr)
                for part in parts:
                    self.assertIn(part, told[0])
                self.assertTrue(told[0].startswith("check-style: "), told[0])

    def test_a_folder_that_git_does_not_keep_is_refused(self):
        with tempfile.TemporaryDirectory() as work:
            result = check(work)
        self.assertEqual(result.returncode, 1)
        self.assertIn("is not a git work tree", result.stderr)


if __name__ == "__main__":
    unittest.main()

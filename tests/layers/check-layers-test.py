#!/usr/bin/env python3
"""scripts/check-layers on a small source tree of two folders, `top/` above `low/`, made for each
case in a temporary folder: each case breaks one rule and must be told by file, line and rule."""
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

README = """# Source folders

| folder | what is here | may use |
|---|---|---|
| `top/` | the upper things | `low/` (its parts), Qt Core |
| `low/` | the lower things | Qt Core |
"""
CMAKE = """korvelin_library(korvelin-top top korvelin-low Qt6::Core)
korvelin_library(korvelin-low low
  Qt6::Core Threads::Threads)
"""
TREE = {
    "README.md": README,
    "CMakeLists.txt": CMAKE,
    "top/Top.h": '#pragma once\n#include "low/Low.h"\n',
    "top/Top.cpp": '#include "top/Top.h"\n#include "Top.h"\n#include <QString>\n',
    "low/Low.h": "#pragma once\n",
    "low/Low.cpp": '#include "low/Low.h"\n',
}

# name, the files changed or added, a line the check must print
BROKEN = [
    ("a lower folder includes an upper one",
     {"low/Low.cpp": '#include "low/Low.h"\n#include "top/Top.h"\n'},
     "src/low/Low.cpp:2: low/ includes top/Top.h, but low/ may use only Qt Core (src/README.md:6)"),
    ("the include goes round through the parent folder",
     {"low/Low.h": '#pragma once\n#include "../top/Top.h"\n'},
     "src/low/Low.h:2: low/ includes ../top/Top.h, but low/ may use only Qt Core (src/README.md:6)"),
    ("a folder has sources but no row",
     {"extra/Extra.cpp": '#include "low/Low.h"\n'},
     "src/extra: extra/ has sources but no row in src/README.md"),
    ("a folder includes one that has no row",
     {"extra/Extra.h": "#pragma once\n", "low/Low.cpp": '#include "extra/Extra.h"\n'},
     "src/low/Low.cpp:1: low/ includes extra/Extra.h, but extra/ has no row in src/README.md"),
    ("the table lets two folders use each other",
     {"README.md": README.replace("| the lower things | Qt Core |", "| the lower things | `top/`, Qt Core |")},
     "src/README.md: the folders use each other in a circle: top/ -> low/ -> top/"),
    ("the table lets a folder use one that has no row",
     {"README.md": README.replace("| the lower things | Qt Core |", "| the lower things | `gone/`, Qt Core |")},
     "src/README.md:6: low/ may use gone/, which has no row"),
    ("the table names a package the check does not know",
     {"README.md": README.replace("| Qt Core |\n", "| Qt Gadgets |\n")},
     "src/README.md:6: low/ may use 'Qt Gadgets', which is neither `folder/` nor one of the packages"),
    ("a library links the library of a folder it may not use",
     {"CMakeLists.txt": CMAKE.replace("korvelin-low low\n", "korvelin-low low korvelin-top\n")},
     "src/CMakeLists.txt:2: korvelin-low links korvelin-top, but low/ may use only Qt Core (src/README.md)"),
    ("a library links a package its folder may not use",
     {"CMakeLists.txt": CMAKE.replace("Qt6::Core Threads", "Qt6::Widgets Threads")},
     "src/CMakeLists.txt:2: korvelin-low links Qt6::Widgets, but low/ may use only Qt Core"),
]


def check(source, cwd):
    return subprocess.run([sys.executable, CHECK, source], cwd=cwd, capture_output=True, text=True, timeout=60)


class CheckLayers(unittest.TestCase):
    def tree(self, changes):
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        for name, text in {**TREE, **changes}.items():
            path = os.path.join(work.name, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as file:
                file.write(text)
        return work.name

    def test_a_tree_that_keeps_the_rules_passes_silently(self):
        result = check("src", self.tree({}))
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_each_broken_rule_is_told_with_its_place(self):
        for name, changes, line in BROKEN:
            with self.subTest(name):
                result = check("src", self.tree(changes))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("check-layers: " + line, result.stderr)

    def test_the_project_keeps_its_own_table(self):
        result = check(os.path.join(ROOT, "src"), ROOT)
        self.assertEqual((result.returncode, result.stderr), (0, ""))


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/env python3
"""README.md's Layout lists the folders of the plug-in and of the host in the order that
scripts/check-layers.py declares (LAYER_ORDER) and checks, from the bottom up.

  readme_layout_test.py CHECKER README
"""

import importlib.util
import re
import sys
import unittest

checker = None
readme_path = None


def layout_block(text):
    """The first code block of the README's "## Layout" section, as lines."""
    section = text.split("\n## Layout\n", 1)[1].split("\n## ", 1)[0]
    return section.split("```", 2)[1].splitlines()


def listed_folders(lines, layer):
    """The folders the block lists under `layer/`, in order: "name" for "  name/", "" for
    a file directly in the layer's folder ("  host.h")."""
    folders, inside = [], False
    for line in lines:
        if not line.startswith(" "):
            inside = line.startswith(f"{layer}/")
            continue
        entry = re.match(r"^  (\S+)", line)
        if inside and entry:
            name = entry.group(1)
            folders.append(name[:-1] if name.endswith("/") else "")
    return folders


class ReadmeLayoutTest(unittest.TestCase):
    def test_each_layer_is_listed_in_the_checked_order(self):
        with open(readme_path, encoding="utf-8") as f:
            lines = layout_block(f.read())
        for layer in checker.LAYERS:
            with self.subTest(layer=layer):
                declared = [folder for level in checker.LAYER_ORDER[layer] for folder in level]
                self.assertEqual(listed_folders(lines, layer), declared)


if __name__ == "__main__":
    spec = importlib.util.spec_from_file_location("check_layers", sys.argv.pop(1))
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)
    readme_path = sys.argv.pop(1)
    unittest.main()

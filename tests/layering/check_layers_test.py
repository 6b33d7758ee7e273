#!/usr/bin/env python3
"""Tests of scripts/check-layers.py on small trees of folders it builds in a temporary folder.

  check_layers_test.py CHECKER
"""

import contextlib
import importlib.util
import io
import os
import sys
import tempfile
import unittest

checker = None  # the checker's module, loaded from the path given on the command line

# A tree whose folders include each other without a loop: plugin/render and plugin/cache
# use plugin/module, the host's folders go down to host/scene, and host/ (host.h) sits on
# top of them; app/ uses the host and sdk/ holds a header.
CLEAN = {
    "sdk/lwsdk.h": "#pragma once\n",
    "plugin/module/host_services.h": '#pragma once\n#include "lwsdk.h"\n',
    "plugin/module/host_services.cpp": '#include "module/host_services.h"\n#include <vector>\n',
    "plugin/cache/cache.h": '#pragma once\n#include "module/host_services.h"\n',
    "plugin/render/shading.cpp": '#include "cache/cache.h"\n#include "module/host_services.h"\n'
                                 '#include "shading_local.h"\n',
    "plugin/render/shading_local.h": "#pragma once\n",
    "host/scene/vec3.h": "#pragma once\n",
    "host/scene/scene.h": '#pragma once\n#include "host/scene/vec3.h"\n',
    "host/output/picture.h": '#pragma once\n#include "host/scene/vec3.h"\n',
    "host/services/scene/item_info.cpp": '#include "host/scene/scene.h"\n',
    "host/host.h": '#pragma once\n#include "host/scene/scene.h"\n#include "host/output/picture.h"\n',
    "host/host.cpp": '#include "host/host.h"\n#include "host/services/scene/item_info.h"\n',
    "app/main.cpp": '#include "host/host.h"\n#include "commands.h"\n',
}


# CLEAN's folders from the bottom up, as the checker's LAYER_ORDER gives a real tree's.
CLEAN_ORDER = {
    "plugin": [["module"], ["cache"], ["render"]],
    "host": [["scene"], ["output", "services"], [""]],
}


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.saved_order = checker.LAYER_ORDER
        checker.LAYER_ORDER = CLEAN_ORDER

    def tearDown(self):
        checker.LAYER_ORDER = self.saved_order

    def check(self, files, *options):
        """Builds the tree of `files` (path: text) and runs the checker on it."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w", encoding="utf-8") as f:
                    f.write(text)
            output = io.StringIO()
            with contextlib.redirect_stdout(output), contextlib.redirect_stderr(output):
                status = checker.main(["--root", root, *options])
            return status, output.getvalue()

    def with_changes(self, **changes):
        files = dict(CLEAN)
        for key, text in changes.items():
            path = key.replace("__", "/").replace("_DOT_", ".")
            files[path] = files.get(path, "") + text
        return files

    def test_a_tree_without_loops_passes(self):
        status, output = self.check(CLEAN)
        self.assertEqual(status, 0, output)
        self.assertIn("no include loops", output)

    def test_a_loop_of_three_host_folders_through_the_root_fails_and_is_printed(self):
        # host/ -> host/scene (host.h), host/scene -> host/output, host/output -> host/.
        files = self.with_changes(
            host__scene__scene_DOT_h='#include "host/output/picture.h"\n',
            host__output__panel_text_DOT_cpp='#include "host/host.h"\n')
        status, output = self.check(files)
        self.assertEqual(status, 1, output)
        self.assertIn("loop: host/ -> host/scene -> host/output -> host/", output)
        self.assertIn('host/scene -> host/output: host/scene/scene.h:3: '
                      '#include "host/output/picture.h"', output)
        self.assertIn('host/output -> host/: host/output/panel_text.cpp:1: #include "host/host.h"',
                      output)

    def test_two_plugin_folders_that_include_each_other_fail(self):
        files = self.with_changes(
            plugin__module__activation_DOT_cpp='#include "render/shading.h"\n')
        files["plugin/render/shading.h"] = "#pragma once\n"
        status, output = self.check(files)
        self.assertEqual(status, 1, output)
        self.assertIn("folders that include each other: plugin/cache, plugin/module, "
                      "plugin/render", output)
        self.assertIn("loop: plugin/module -> plugin/render -> plugin/module", output)
        self.assertIn('plugin/module -> plugin/render: plugin/module/activation.cpp:1: '
                      '#include "render/shading.h"', output)

    def test_a_loop_is_only_printed_with_allow_cycles(self):
        files = self.with_changes(host__scene__vec3_DOT_h='#include "host/host.h"\n')
        status, output = self.check(files, "--allow-cycles")
        self.assertEqual(status, 0, output)
        self.assertIn("loop: host/ -> host/scene -> host/", output)

    def test_an_include_that_climbs_fails_in_every_checked_folder(self):
        for path in ("app/main.cpp", "sdk/lwsdk.h", "plugin/render/shading.cpp",
                     "host/services/scene/item_info.cpp"):
            for include in ('#include "../host/host.h"\n', "#include <render/../cache/cache.h>\n"):
                with self.subTest(path=path, include=include):
                    files = dict(CLEAN)
                    files[path] = files[path] + include
                    # Climbing fails even while loops are allowed.
                    status, output = self.check(files, "--allow-cycles")
                    self.assertEqual(status, 1, output)
                    self.assertIn(f"include climbs with '..': {path}:", output)

    def test_an_include_of_a_folder_that_does_not_stand_below_fails(self):
        cases = {
            # A peer: no loop, but two folders of one level.
            "host/output/picture.h": ('#include "host/services/scene/item_info.h"\n',
                                      "host/output includes host/services, which stands beside"),
            # Upwards: render is above cache, with no loop either.
            "plugin/cache/cache.h": ('#include "render/shading_local.h"\n',
                                     "plugin/cache includes plugin/render, which stands above"),
        }
        for path, (include, says) in cases.items():
            with self.subTest(path=path):
                files = dict(CLEAN)
                files[path] = files[path] + include
                status, output = self.check(files)
                self.assertEqual(status, 1, output)
                self.assertIn(f"out of order: {says} it: {path}:", output)

    def test_every_folder_stands_in_the_order_and_the_order_names_only_folders_there(self):
        files = dict(CLEAN)
        files["host/extra/thing.h"] = "#pragma once\n"
        status, output = self.check(files, "--allow-cycles")
        self.assertEqual(status, 1, output)
        self.assertIn("out of order: host/extra is not in LAYER_ORDER", output)
        checker.LAYER_ORDER = {**CLEAN_ORDER, "plugin": CLEAN_ORDER["plugin"] + [["gone"]]}
        status, output = self.check(CLEAN)
        self.assertEqual(status, 1, output)
        self.assertIn("LAYER_ORDER names plugin/gone, which holds no sources", output)

    def test_folders_outside_the_layers_are_not_checked_for_loops(self):
        # tests/ may include what it likes; a "../" there is not the checker's business.
        files = dict(CLEAN)
        files["tests/host/host_test.cpp"] = '#include "../../host/host.h"\n'
        status, output = self.check(files)
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    spec = importlib.util.spec_from_file_location("check_layers", sys.argv.pop(1))
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)
    unittest.main()

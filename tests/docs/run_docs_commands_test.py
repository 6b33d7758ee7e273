#!/usr/bin/env python3
"""The docs runner on small pages it writes: which blocks it takes, the markers it refuses,
and that a failing command is named with its page and line.

  run_docs_commands_test.py
"""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from markdown_shell_blocks import MarkdownError, shell_blocks  # noqa: E402
from run_docs_commands import run_pages  # noqa: E402

PAGE = """# A page

```json
{"not": "run"}
```

```sh
echo one
```

- In a list:

  ```console
  $ echo two
  two
  ```

<!-- not run: needs a cluster -->
```bash
exit 1
```

```
plain, not a shell block
```
"""


class ShellBlocks(unittest.TestCase):
    def test_takes_shell_blocks_with_their_lines_and_markers(self):
        blocks = shell_blocks("page.md", PAGE)
        self.assertEqual([(b.language, b.first_line, b.lines, b.not_run) for b in blocks], [
            ("sh", 8, ["echo one"], None),
            ("console", 14, ["$ echo two", "two"], None),
            ("bash", 20, ["exit 1"], "needs a cluster"),
        ])

    def test_refuses_markers_without_a_reason_or_a_block(self):
        cases = [
            ("<!-- not run -->\n```sh\ntrue\n```\n", "page.md:1: a 'not run' comment needs"),
            ("<!-- not run:  -->\n```sh\ntrue\n```\n", "page.md:1: a 'not run' comment needs"),
            ("<!-- not run: why -->\n```json\n{}\n```\n", "page.md:1: a 'not run' comment before"),
            ("<!-- not run: why -->\nText.\n\n```sh\ntrue\n```\n",
             "page.md:1: a 'not run' comment before"),
            ("\n<!-- not run: why -->\n", "page.md:2: a 'not run' comment before"),
            ("```sh\ntrue\n", "page.md:1: a code block that is never closed"),
        ]
        for i, (text, message) in enumerate(cases):
            with self.subTest(case=i), self.assertRaises(MarkdownError) as raised:
                shell_blocks("page.md", text)
            self.assertTrue(str(raised.exception).startswith(message), str(raised.exception))


class RunPages(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        root = Path(self.temporary.name)
        self.source, self.build, self.work = root / "source", root / "build", root / "work"
        for folder in ["examples", "scripts", "bench", "docs", "tests"]:
            (self.source / folder).mkdir(parents=True)
        (self.source / "examples" / "scene.json").write_text("{}")
        (self.build / "bin").mkdir(parents=True)
        self.work.mkdir()

    def tearDown(self):
        self.temporary.cleanup()

    def run_page(self, text, case=0):
        page = self.source / "docs" / "page.md"
        page.write_text(text)
        work = self.work / str(case)
        work.mkdir()
        shown = []
        failures = run_pages([page], self.source, self.build, work, report=shown.append)
        return shown, failures

    def test_blocks_run_in_order_in_a_folder_like_the_repository(self):
        shown, failures = self.run_page(
            "```sh\ncp examples/scene.json copy.json\necho $HOME > home.txt\n```\n\n"
            "```console\n$ cat copy.json\n{}\n$ test \"$(cat home.txt)\" = \"$PWD\"\n```\n"
            "<!-- not run: needs a cluster -->\n```bash\nexit 1\n```\n")
        self.assertEqual(failures, [])
        self.assertEqual(shown, ["docs/page.md:2: ran", "docs/page.md:7: ran",
                                 "docs/page.md:13: not run: needs a cluster"])

    def test_a_failing_command_is_named_with_its_line(self):
        cases = [
            ("```sh\necho before\nfalse\necho after\n```\n",
             ["docs/page.md:3: exit status 1 from", "    false", "    before"], "after"),
            ("```sh\ntrue\nls \\\n  no-such-file\ntrue\n```\n",
             ["docs/page.md:3: exit status 2 from", "    ls \\\n      no-such-file"], None),
            ("```sh\nfor i in 1 2; do test $i = 1; done\n```\n",
             ["docs/page.md:2: exit status 1 from", "    for i in 1 2"], None),
            ("```sh\nfalse | true\n```\n", ["docs/page.md:2: exit status 1 from"], None),
            ("```console\n$ echo two\nthree\n```\n",
             ["docs/page.md:2: the output differs", "    three", "    two"], None),
            ("```console\n$ exit 3\n$ echo fine\nfine\n```\n",
             ["docs/page.md:2: exit status 3 from", "    exit 3"], None),
        ]
        for i, (text, wanted, absent) in enumerate(cases):
            with self.subTest(case=i):
                shown, failures = self.run_page(text, i)
                self.assertEqual(shown, ["docs/page.md:2: FAILED"])
                self.assertEqual(len(failures), 1)
                for part in wanted:
                    self.assertIn(part, failures[0])
                if absent:
                    self.assertNotIn(absent, failures[0])

    def test_a_bad_marker_fails_the_page(self):
        shown, failures = self.run_page("<!-- not run: -->\n```sh\ntrue\n```\n")
        self.assertEqual(shown, [])
        self.assertEqual(len(failures), 1)
        self.assertIn("docs/page.md:1: a 'not run' comment needs its reason", failures[0])


if __name__ == "__main__":
    unittest.main()

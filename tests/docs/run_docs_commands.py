#!/usr/bin/env python3
"""Runs every shell block of README.md and docs/*.md as a reader would, and fails naming the
page, the line and the command of each block that fails.

  run_docs_commands.py SOURCE_DIR BUILD_DIR [PAGE.md...]

Each page gets a temporary folder laid out like the repository's root (a copy of examples/;
scripts/, bench/, docs/ and tests/ linked; build/ linked to BUILD_DIR), with BUILD_DIR/bin on
PATH and HOME in that folder, so that `~/.local` is the folder's own. The page's blocks run
there in order, so that a block may use the files an earlier one wrote. A script block (sh,
bash, shell) stops at its first failing command; a console block's commands must each print
the output shown under them (and, when none is shown, end with status 0). A block after
`<!-- not run: REASON -->` is only listed.

Exit status 77 (skipped) when a tool the pages call is missing, naming the script that
installs it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from markdown_shell_blocks import (MarkdownError, command_at, console_commands,  # noqa: E402
                                   shell_blocks)

SKIPPED = 77
BLOCK_TIMEOUT = 600  # seconds
# What the pages call that the build does not make, and the script that installs it.
REQUIREMENTS = [
    ("oiiotool", lambda: shutil.which("oiiotool"), "scripts/install-compositing-deps.sh"),
    ("/usr/share/blender/datafiles/studiolights/world",
     lambda: Path("/usr/share/blender/datafiles/studiolights/world/courtyard.exr").is_file(),
     "scripts/install-example-deps.sh"),
]
# Linked into each page's folder from the repository; examples/ is copied, as blocks write
# beside their scenes' names.
LINKED = ["scripts", "bench", "docs", "tests"]


def default_pages(source):
    return [source / "README.md"] + sorted((source / "docs").glob("*.md"))


def make_folder(root, source, build):
    root.mkdir(parents=True)
    shutil.copytree(source / "examples", root / "examples")
    for name in LINKED:
        (root / name).symlink_to(source / name)
    (root / "build").symlink_to(build)


def environment(folder, build):
    env = dict(os.environ)
    # The installed program first, so that a block that installs it runs what it installed.
    env["PATH"] = os.pathsep.join([str(folder / ".local" / "bin"), str(build / "bin"),
                                   env.get("PATH", "")])
    env["HOME"] = str(folder)
    return env


def tail(text, lines=20):
    return "\n".join("    " + line for line in text.rstrip().splitlines()[-lines:])


def indented(command):
    return "\n".join("    " + line for line in command.splitlines())


def run_script(block, folder, env):
    """None when the block ran through, else what failed."""
    failed_at = folder / ".failed_line"
    failed_at.unlink(missing_ok=True)
    # One line before the block, so that the block's line k is the script's line k + 2.
    prelude = "set -eE -o pipefail; trap 'echo $LINENO >\"$HORIZEL_DOCS_FAILED_AT\"' ERR\n"
    script = prelude + "\n".join(block.lines) + "\n"
    try:
        done = subprocess.run(["bash", "-c", script], cwd=folder,
                              env=dict(env, HORIZEL_DOCS_FAILED_AT=str(failed_at)),
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True, timeout=BLOCK_TIMEOUT)
    except subprocess.TimeoutExpired:
        return f"{block.where()}: the block ran for more than {BLOCK_TIMEOUT} s"
    if done.returncode == 0:
        return None
    offset = 0
    if failed_at.exists():
        offset = int(failed_at.read_text().split()[0]) - 2
    start, command = command_at(block, offset)
    return (f"{block.where(start)}: exit status {done.returncode} from\n{indented(command)}\n"
            f"  its output (last lines):\n{tail(done.stdout)}")


def run_console(block, folder, env):
    problems = []
    for command in console_commands(block):
        try:
            done = subprocess.run(["bash", "-o", "pipefail", "-c", command.text], cwd=folder,
                                  env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, timeout=BLOCK_TIMEOUT)
        except subprocess.TimeoutExpired:
            problems.append(f"{block.where(command.offset)}: ran for more than {BLOCK_TIMEOUT} s:"
                            f"\n{indented(command.text)}")
            continue
        printed = [line.rstrip() for line in done.stdout.rstrip().splitlines()]
        if printed != command.expected:
            problems.append(
                f"{block.where(command.offset)}: the output differs from the page's, of\n"
                f"{indented(command.text)}\n  the page shows:\n"
                f"{tail(chr(10).join(command.expected), 1000)}\n  it printed "
                f"(exit status {done.returncode}):\n{tail(done.stdout, 1000)}")
        elif not command.expected and done.returncode != 0:
            problems.append(f"{block.where(command.offset)}: exit status {done.returncode} from\n"
                            f"{indented(command.text)}")
    return "\n".join(problems) if problems else None


def run_pages(pages, source, build, work, report=print):
    """Runs the pages' blocks; returns the list of failures (empty when all ran through)."""
    failures = []
    for page in pages:
        shown = os.path.relpath(page, source)
        try:
            blocks = shell_blocks(shown, page.read_text())
        except MarkdownError as e:
            failures.append(str(e))
            continue
        folder = work / shown.replace(os.sep, "_").replace(".", "_")
        make_folder(folder, source, build)
        env = environment(folder, build)
        for block in blocks:
            if block.not_run:
                report(f"{block.where()}: not run: {block.not_run}")
                continue
            run = run_console if block.language == "console" else run_script
            problem = run(block, folder, env)
            report(f"{block.where()}: {'FAILED' if problem else 'ran'}")
            if problem:
                failures.append(problem)
    return failures


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source, build = Path(argv[1]).resolve(), Path(argv[2]).resolve()
    pages = [Path(p).resolve() for p in argv[3:]] or default_pages(source)
    missing = [(name, installer) for name, present, installer in REQUIREMENTS if not present()]
    if missing:
        for name, installer in missing:
            print(f"{name} not found: {installer} installs it", file=sys.stderr)
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="horizel-docs-") as work:
        failures = run_pages(pages, source, build, Path(work))
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"{len(failures)} block(s) of the docs failed", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

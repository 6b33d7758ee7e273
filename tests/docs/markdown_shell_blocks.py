"""The shell blocks of a Markdown page: fenced blocks marked sh, bash, shell or console, with
the line each starts on and the `<!-- not run: REASON -->` comment that may stand before one.

A console block holds commands after "$ " (continued by a trailing backslash) and, under each,
the output the page says it prints; the other shell blocks are scripts run as they stand.
"""

import re

SHELL_LANGUAGES = {"sh", "bash", "shell", "console"}

_FENCE = re.compile(r"^( *)(`{3,}|~{3,})\s*([^\s`]*)")
_NOT_RUN = re.compile(r"^\s*<!--\s*not run\b(.*?)-->\s*$")


class MarkdownError(Exception):
    """A page the runner cannot take as it is: a marker without a reason, a marker before no
    shell block, a fence never closed. The message starts with file:line."""


class ShellBlock:
    def __init__(self, path, language, first_line, lines, not_run):
        self.path = path              # the Markdown file
        self.language = language      # "sh", "bash", "shell" or "console"
        self.first_line = first_line  # line number (from 1) of the block's first line
        self.lines = lines            # the block's lines, the fence's indentation removed
        self.not_run = not_run        # the reason it is not run, or None

    def where(self, offset=0):
        return f"{self.path}:{self.first_line + offset}"


class ConsoleCommand:
    def __init__(self, offset, text, expected):
        self.offset = offset      # the command's first line, counted from the block's first
        self.text = text          # the command as the shell takes it (continuations kept)
        self.expected = expected  # the output lines shown under it


def shell_blocks(path, text):
    """Every shell block of the page, in order. Raises MarkdownError for a `not run` comment
    with no reason, or one that stands before anything but a shell block."""
    blocks = []
    lines = text.splitlines()
    pending = None  # (line number, reason) of a `not run` comment waiting for its block
    i = 0
    while i < len(lines):
        line = lines[i]
        marker = _NOT_RUN.match(line)
        if marker:
            if pending:
                raise MarkdownError(f"{path}:{pending[0]}: a 'not run' comment before no shell block")
            reason = marker.group(1).strip()
            if not reason.startswith(":") or not reason[1:].strip():
                raise MarkdownError(
                    f"{path}:{i + 1}: a 'not run' comment needs its reason: "
                    "<!-- not run: why the test suite cannot run it -->")
            pending = (i + 1, reason[1:].strip())
            i += 1
            continue
        fence = _FENCE.match(line)
        if not fence:
            if pending and line.strip():
                raise MarkdownError(f"{path}:{pending[0]}: a 'not run' comment before no shell block")
            i += 1
            continue
        indent, mark, language = len(fence.group(1)), fence.group(2), fence.group(3).lower()
        closing = re.compile(r"^ *" + re.escape(mark[0]) + "{" + str(len(mark)) + r",}\s*$")
        body = []
        j = i + 1
        while j < len(lines) and not closing.match(lines[j]):
            body.append(lines[j][indent:] if lines[j][:indent].strip() == "" else lines[j])
            j += 1
        if j == len(lines):
            raise MarkdownError(f"{path}:{i + 1}: a code block that is never closed")
        if language in SHELL_LANGUAGES:
            blocks.append(ShellBlock(path, language, i + 2, body, pending[1] if pending else None))
        elif pending:
            raise MarkdownError(f"{path}:{pending[0]}: a 'not run' comment before no shell block")
        pending = None
        i = j + 1
    if pending:
        raise MarkdownError(f"{path}:{pending[0]}: a 'not run' comment before no shell block")
    return blocks


def console_commands(block):
    """The commands of a console block with the output shown under each."""
    commands = []
    i = 0
    lines = block.lines
    while i < len(lines):
        if not lines[i].startswith("$ "):
            if lines[i].strip():
                raise MarkdownError(f"{block.where(i)}: output before any '$ ' command")
            i += 1
            continue
        start = i
        text = [lines[i][2:]]
        while text[-1].endswith("\\") and i + 1 < len(lines):
            i += 1
            text.append(lines[i])
        i += 1
        expected = []
        while i < len(lines) and not lines[i].startswith("$ "):
            expected.append(lines[i].rstrip())
            i += 1
        while expected and not expected[-1]:
            expected.pop()
        commands.append(ConsoleCommand(start, "\n".join(text), expected))
    return commands


def command_at(block, offset):
    """The whole command of a script block that covers the line `offset` (from 0): that line
    with the lines a trailing backslash joins to it."""
    lines = block.lines
    offset = max(0, min(offset, len(lines) - 1))
    start = offset
    while start > 0 and lines[start - 1].rstrip().endswith("\\"):
        start -= 1
    end = offset
    while end + 1 < len(lines) and lines[end].rstrip().endswith("\\"):
        end += 1
    return start, "\n".join(lines[start:end + 1])

#!/usr/bin/env python3
"""man_page.py PROGRAM PAGE: the man page says what `PROGRAM --help` says.
Every command, option and exit code the help prints is on the page (in its
COMMANDS, OPTIONS and EXIT STATUS sections), and every option the page
describes is one the program knows."""
import re
import subprocess
import sys


def sections(page):
    """The page's text by section name, with roff escapes and fonts removed."""
    out, name = {}, None
    for line in page.splitlines():
        heading = re.match(r'^\.SH\s+"?([^"]*)"?\s*$', line)
        if heading:
            name = heading.group(1).strip()
            out[name] = ""
            continue
        if name:
            line = re.sub(r"\\f[BIRP]", "", line).replace("\\-", "-").replace("\\e", "\\")
            out[name] += line + "\n"
    return out


def options_in(text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", text))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: man_page.py PROGRAM PAGE")
    program, page_path = sys.argv[1:]
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    with open(page_path, encoding="utf-8") as f:
        page = sections(f.read())
    faults = []
    for needed in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES"):
        if needed not in page:
            faults.append("the page has no %s section" % needed)

    # Commands: the first word of each line of the help's command list.
    listed = re.search(r"^commands:\n(.*?)\n\n", help_text, re.S | re.M)
    commands = set()
    if listed:
        commands = {m.group(1) for m in re.finditer(r"^  ([a-z][a-z-]*)\b", listed.group(1), re.M)}
    if not commands:
        faults.append("no commands found in --help (has its layout changed?)")
    described = page.get("COMMANDS", "")
    for command in sorted(commands):
        if not re.search(r"^\.BI?\s+\"?%s\b" % re.escape(command), described, re.M):
            faults.append('command "%s" is in --help but not under COMMANDS' % command)

    help_options = options_in(help_text)
    page_options = options_in(page.get("OPTIONS", ""))
    for option in sorted(help_options - page_options):
        faults.append("option %s is in --help but not under OPTIONS" % option)
    for option in sorted(page_options - help_options):
        faults.append("option %s is under OPTIONS but --help does not know it" % option)

    codes = re.search(r"^exit codes:(.*?)(\n\n|\Z)", help_text, re.S | re.M)
    help_codes = set(re.findall(r"(?<![\w-])(\d+) ", codes.group(1))) if codes else set()
    if not help_codes:
        faults.append("no exit codes found in --help (has its layout changed?)")
    page_codes = set(re.findall(r"^\.B\s+(\d+)\s*$", page.get("EXIT STATUS", ""), re.M))
    for code in sorted(help_codes ^ page_codes, key=int):
        where = "--help" if code in help_codes else "the page"
        faults.append("exit code %s is only in %s" % (code, where))

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        sys.exit(1)
    print("%s: %d commands, %d options and %d exit codes of --help on the page"
          % (page_path, len(commands), len(help_options), len(help_codes)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the header of string ids from the string table.

Usage: text_ids.py OUTPUT TABLE.inc...
Each entry {number, L"text"} of the tables becomes `constexpr int kName =
number;` in namespace qm::text, the name made of the first five words of
the text ("Calculating..." gives kCalculating). Where two numbers would get
one name, each carries its number (kCancel2026, kCancel2105). The build runs
it; the header is rewritten only when its contents change.
"""

import os
import re
import sys

ENTRY = re.compile(r'\{\s*(\d+)\s*,\s*L"((?:[^"\\]|\\.)*)"\s*\}')


def name_of(text):
    text = re.sub(r"\\[nrt]", " ", text).replace("&", "")
    text = re.sub(r"%%|%\d+|%[-+#0]*\d*(?:\.\d+)?(?:ll|l|h|I64)?[a-zA-Z]", " ", text)
    words = re.findall(r"[A-Za-z0-9]+", text)[:5]
    name = "".join(w[:1].upper() + w[1:] for w in words)
    return "k" + (name if name else "Blank")


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    entries = {}
    for path in argv[2:]:
        with open(path, encoding="utf-8") as f:
            for m in ENTRY.finditer(f.read()):
                entries[int(m.group(1))] = m.group(2)
    names = {number: name_of(text) for number, text in entries.items()}
    uses = {}
    for number, name in names.items():
        uses.setdefault(name.lower(), []).append(number)
    lines = [
        "// String ids of the string table (src/app/strings/*.inc), made by",
        "// tools/text_ids.py at build time: do not edit.",
        "#pragma once",
        "",
        "namespace qm::text {",
        "",
    ]
    for number in sorted(names):
        name = names[number]
        if len(uses[name.lower()]) > 1:
            name += str(number)
        lines.append(f"constexpr int {name} = {number};")
    lines += ["", "}  // namespace qm::text", ""]
    text = "\n".join(lines)
    out = argv[1]
    if os.path.exists(out):
        with open(out, encoding="utf-8") as f:
            if f.read() == text:
                return 0
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

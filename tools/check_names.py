#!/usr/bin/env python3
"""Fails when a name is given twice where it must be unique:

1. a class, struct or union defined twice in one namespace scope (forward
   declarations, classes in unnamed namespaces, nested and local classes
   do not count: they cannot clash across files);
2. two headers with one base name, compared case-insensitively, anywhere
   in the folders checked.

Usage: check_names.py [ROOT [FOLDER...]]   (ROOT defaults to the checkout
this script lies in, FOLDER to src; CTest checks src and tests). Prints every clash and exits 1 when
there is one. CTest runs it as the test check_names.
"""

import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc")
HEADER_EXTENSIONS = (".h", ".hpp")

TOKEN = re.compile(r'[A-Za-z_]\w*|::|"|\S')


def strip(text):
    """Removes comments, preprocessor lines and the insides of literals."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A directive, with its continuation lines.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    i += 1
                i += 1
            continue
        line_start = c == "\n"
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            out.append(" ")
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + raw.group(1) + '"', i + raw.end())
            i = n if end < 0 else end + len(raw.group(1)) + 2
            out.append(' "" ')
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append(' "" ' if c == '"' else " 0 ")
            continue
        out.append(c)
        i += 1
    return "".join(out)


def class_definitions(path):
    """Yields (namespace, name, line) for each class defined at namespace scope."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip(f.read())
    tokens = []
    line, counted = 1, 0
    for m in TOKEN.finditer(text):
        line += text.count("\n", counted, m.start())
        counted = m.start()
        tokens.append((m.group(0), line))
    stack = []  # entries: ("ns", name) | ("anon",) | ("class",) | ("block",) | ("transparent",)
    pending = None  # what the next "{" opens
    i = 0
    while i < len(tokens):
        tok, line = tokens[i]
        if tok == "namespace":
            j = i + 1
            parts = []
            while j < len(tokens) and (tokens[j][0] == "::" or re.match(r"[A-Za-z_]", tokens[j][0])):
                if tokens[j][0] != "::" and tokens[j][0] != "inline":
                    parts.append(tokens[j][0])
                j += 1
            if j < len(tokens) and tokens[j][0] == "{":
                pending = ("ns", parts)
                i = j
                continue
            i = j
            continue
        if tok == "extern" and i + 1 < len(tokens) and tokens[i + 1][0] == '"':
            j = i + 1
            while j < len(tokens) and tokens[j][0] == '"':
                j += 1
            if j < len(tokens) and tokens[j][0] == "{":
                pending = ("transparent",)
            i = j
            continue
        if tok in ("class", "struct", "union"):
            prev = tokens[i - 1][0] if i else ""
            if prev in ("enum", "<", ",", "friend"):
                i += 1
                continue
            j = i + 1
            # Attributes and alignment specifiers.
            while j < len(tokens) and tokens[j][0] in ("[", "alignas", "__attribute__"):
                depth = 0
                while j < len(tokens):
                    if tokens[j][0] in ("[", "("):
                        depth += 1
                    elif tokens[j][0] in ("]", ")"):
                        depth -= 1
                        if depth == 0:
                            j += 1
                            break
                    j += 1
            if j < len(tokens) and re.match(r"[A-Za-z_]", tokens[j][0]):
                name = tokens[j][0]
                k = j + 1
                if k < len(tokens) and tokens[k][0] == "final":
                    k += 1
                nxt = tokens[k][0] if k < len(tokens) else ""
                if nxt in ("{", ":"):
                    if all(s[0] in ("ns", "transparent") for s in stack):
                        ns = "::".join(p for s in stack if s[0] == "ns" for p in s[1])
                        yield ns, name, tokens[j][1]
                    pending = ("class",)
                    i = k
                    continue
            elif j < len(tokens) and tokens[j][0] == "{":
                pending = ("class",)  # an unnamed class
                i = j
                continue
            i = j
            continue
        if tok == "{":
            if pending is None:
                stack.append(("block",))
            elif pending[0] == "ns":
                stack.append(("ns", pending[1]) if pending[1] else ("anon",))
            else:
                stack.append(pending)
            pending = None
        elif tok == "}":
            if stack:
                stack.pop()
        elif tok == ";":
            pending = None
        i += 1


def walk(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        for directory, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.join(directory, name)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folders = argv[2:] or ["src"]
    definitions = {}
    headers = {}
    for path in walk(root, folders):
        rel = os.path.relpath(path, root)
        if path.endswith(HEADER_EXTENSIONS):
            headers.setdefault(os.path.basename(path).lower(), []).append(rel)
        for ns, name, line in class_definitions(path):
            definitions.setdefault((ns, name), []).append(f"{rel}:{line}")
    clashes = 0
    for (ns, name), places in sorted(definitions.items()):
        # A header included twice is one definition; count distinct files.
        if len({p.rsplit(":", 1)[0] for p in places}) > 1:
            clashes += 1
            scope = ns if ns else "the global namespace"
            print(f"class {name} defined more than once in {scope}: " + ", ".join(places))
    for base, paths in sorted(headers.items()):
        if len(paths) > 1:
            clashes += 1
            print(f"headers share the base name {base}: " + ", ".join(paths))
    if clashes:
        print(f"{clashes} naming clash(es)")
        return 1
    print(f"no naming clash in {len(definitions)} class names and {len(headers)} headers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""readme_html.py README.md OUT.html: the program's own help page, made from
the README at build time. Knows the Markdown the README uses: headings (each
gets an id from its text, so the help menu can point at a section), fenced
code, paragraphs, lists, inline code, emphasis and links."""
import html
import os
import re
import sys


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def inline(text):
    # Code spans first: their content is shown as it stands.
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append("<code>" + html.escape(part[1:-1]) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<em>\1</em>", part)
        part = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)",
                      lambda m: '<a href="%s">%s</a>' % (html.escape(m.group(2)), m.group(1)), part)
        out.append(part)
    return "".join(out)


def convert(lines):
    body, title = [], "Quillmark"
    paragraph, items, code = [], [], None

    def flush():
        if paragraph:
            body.append("<p>" + inline(" ".join(paragraph)) + "</p>")
            paragraph.clear()
        if items:
            body.append("<ul>" + "".join("<li>" + inline(i) + "</li>" for i in items) + "</ul>")
            items.clear()

    for raw in lines:
        line = raw.rstrip("\n")
        if line.startswith("```"):
            flush()
            if code is None:
                code = []
            else:
                body.append("<pre><code>" + "\n".join(code) + "</code></pre>")
                code = None
            continue
        if code is not None:
            code.append(html.escape(line, quote=False))
            continue
        heading = re.match(r"^(#{1,6})\s+(.*)$", line)
        item = re.match(r"^\s*[-*]\s+(.*)$", line)
        if heading:
            flush()
            level, text = len(heading.group(1)), heading.group(2).strip()
            if level == 1 and title == "Quillmark":
                title = text
            body.append('<h%d id="%s">%s</h%d>' % (level, slug(text), inline(text), level))
        elif item:
            if paragraph:
                flush()
            items.append(item.group(1))
        elif not line.strip():
            flush()
        elif items and raw.startswith("  "):
            items[-1] += " " + line.strip()
        else:
            if items:
                flush()
            paragraph.append(line.strip())
    flush()
    if code is not None:
        body.append("<pre><code>" + "\n".join(code) + "</code></pre>")
    style = ("body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;line-height:1.45;color:#1e1e1e}"
             "pre{background:#f2f2f2;padding:.6em;overflow-x:auto}code{font-family:monospace}"
             "h1,h2{border-bottom:1px solid #d2d2d2}")
    return ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%s</title>\n"
            "<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n") % (html.escape(title), style, "\n".join(body))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: readme_html.py README.md OUT.html")
    with open(sys.argv[1], encoding="utf-8") as f:
        page = convert(f.readlines())
    os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()

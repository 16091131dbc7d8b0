#!/usr/bin/python3
"""Writes the package's copyright file: the program's terms, then the bundled print fonts' licence
taken whole from the installed IPAex font package (the fonts are modified copies of those).

usage: make_copyright.py FONT_COPYRIGHT OUTPUT
"""
import sys


def main() -> int:
    source, output = sys.argv[1:3]
    with open(source, encoding="utf-8") as f:
        lines = f.read().splitlines()
    # The "License: IPA-1" paragraph: from its first line to the next empty one before another field.
    start = next(i for i, l in enumerate(lines) if l == "License: IPA-1" and i > 0 and not lines[i - 1].strip())
    end = start + 1
    while end < len(lines) and not lines[end].startswith("License:") and not lines[end].startswith("Files:"):
        end += 1
    ipa = lines[start:end]
    while ipa and not ipa[-1].strip():
        ipa.pop()
    text = [
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: sitelog",
        "",
        "Files: *",
        "Copyright: 2026 The sitelog developers",
        "License: LicenseRef-proprietary",
        " All rights reserved. This program is supplied to the site offices that use it.",
        "",
        "Files: usr/share/sitelog/fonts/*",
        "Copyright: 2020-2021 Japanese Character Information Technology Promotion Council (CITPC)",
        "           2026 The sitelog developers (the copies under the names Sitelog Gothic and",
        "           Sitelog Mincho, in which every character has a glyph of its own)",
        "License: IPA-1",
        "",
    ] + ipa + [""]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Writes the manual page of sitelog from its --help text.

usage: make_manpage.py SITELOG VERSION DATE OUTPUT

The help text ends with the database in use on this machine; that part says nothing about the
program and is left out (everything from the line "使用するデータベース").
"""
import os
import subprocess
import sys


def roff(line: str) -> str:
    line = line.replace("\\", "\\e").replace("-", "\\-")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def main() -> int:
    exe, version, date, output = sys.argv[1:5]
    env = {k: v for k, v in os.environ.items() if not k.startswith("SITELOG_")}
    env["LANG"] = "C.UTF-8"
    env["QT_QPA_PLATFORM"] = "offscreen"
    text = subprocess.run([exe, "--help"], check=True, capture_output=True, env=env,
                          text=True, encoding="utf-8").stdout
    lines = []
    for line in text.splitlines():
        if line.startswith("使用するデータベース"):
            break
        lines.append(line)
    while lines and not lines[-1].strip():
        lines.pop()
    page = [
        f'.TH SITELOG 1 "{date}" "sitelog {version}" "User Commands"',
        ".SH NAME",
        "sitelog \\- 工事日報管理 (construction site daily report manager)",
        ".SH SYNOPSIS",
        ".B sitelog",
        "[\\fIoption\\fR ...]",
        ".SH DESCRIPTION",
        ".nf",
    ]
    page += [roff(l) for l in lines]
    page += [
        ".fi",
        ".SH FILES",
        ".TP",
        ".I ~/.local/share/sitelog/Sitelog_DB.db",
        "the database of the installed program (made at the first start; SITELOG_DB names another)",
        ".TP",
        ".I ~/.local/share/sitelog/backup/",
        "the daily automatic backups and those made with \\-\\-backup",
        ".TP",
        ".I /usr/share/sitelog/",
        "the print fonts and the weather pictures",
        "",
    ]
    with open(output, "w", encoding="utf-8") as f:
        f.write("\n".join(page))
    return 0


if __name__ == "__main__":
    sys.exit(main())

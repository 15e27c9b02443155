#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""man_pages_test.py MAN_DIR: every manual page the build made (MAN_DIR/NAME.1 in English,
MAN_DIR/ja/NAME.1 in Japanese), shown as its reader's man shows it on a terminal of 80
columns (LANG=C.UTF-8, or LANG=ja_JP.UTF-8 for the Japanese ones, which man then sets with
groff's Japanese macros), reads well: no line wider than 80 columns, no word hyphenated, no
line broken after a hyphen (inside an option) or inside a synopsis's [ ], no markup left
as it was written, no full-width blank; in Japanese, no blank where a line of the source
ended between Japanese characters or after a Japanese mark."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

JAPANESE = r"\u3041-\u30ff\u4e00-\u9fff\uff01-\uff60"
MARKS = "、。，．）」』：；"

# (what is wrong, the pattern that finds it in a shown line, Japanese pages only)
CHECKS = [
    ("a hyphenated word", re.compile(r"\u2010"), False),
    ("a line broken after a hyphen", re.compile(r"\w-$"), False),
    ("markup left as written", re.compile(r"(^|[\s(（])(_[A-Za-z][\w-]*_|\*[A-Za-z-][^*\s]*\*)|\\f[BIRP]|_[A-Z]{2,}_(?![\w])"), False),
    ("a full-width blank", re.compile("\u3000"), False),
    ("a blank after a Japanese mark", re.compile(f"[{MARKS}] +\\S"), True),
    ("a blank between Japanese characters", re.compile(f"[{JAPANESE}] +[{JAPANESE}]"), True),
]


def width(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def shown(page, japanese):
    # Where the package installs it: man takes a page's language from its folder
    # (man/ja/man1) and only then sets a Japanese page with groff's Japanese macros.
    with tempfile.TemporaryDirectory() as scratch:
        installed = pathlib.Path(scratch, "man", "ja" if japanese else "", "man1", page.name)
        installed.parent.mkdir(parents=True)
        shutil.copyfile(page, installed)
        return shown_from(installed, japanese)


def shown_from(page, japanese):
    env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LANG="ja_JP.UTF-8" if japanese else "C.UTF-8")
    for name in ("LC_ALL", "LC_MESSAGES", "LC_CTYPE", "MANOPT", "MANROFFOPT"):
        env.pop(name, None)
    shown = subprocess.run(["man", "-l", str(page)], env=env, capture_output=True, check=True).stdout
    # Bold and underline as overstrikes, whatever man was built to give a pipe.
    return re.sub(rb".\x08", b"", shown).decode("utf-8").splitlines()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: man_pages_test.py MAN_DIR")
    folder = pathlib.Path(sys.argv[1]).resolve()
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower().split()
    if "ja_jp.utf8" not in locales:
        sys.exit("FAIL: no ja_JP.UTF-8 locale, which a Japanese reader's man uses: run scripts/setup.sh as root")
    pages = [(p, False) for p in sorted(folder.glob("*.1"))] + [(p, True) for p in sorted(folder.glob("ja/*.1"))]
    if len([p for p, japanese in pages if japanese]) < 3 or len(pages) < 6:
        sys.exit(f"FAIL: {folder} holds too few pages: {[str(p) for p, _ in pages]}")
    faults = []
    for page, japanese in pages:
        lines = shown(page, japanese)
        if not any(page.stem.split(".")[0] in line for line in lines[:3]):
            faults.append(f"{page}: no heading")
        synopsis = False
        for number, line in enumerate(lines, 1):
            where = f"{page}:{number}: {line.strip()}"
            if line and not line[0].isspace():
                synopsis = line.strip() in ("SYNOPSIS", "書式")
            if width(line) > 80:
                faults.append(f"{where}: wider than 80 columns ({width(line)})")
            if synopsis and line.count("[") != line.count("]"):
                faults.append(f"{where}: a synopsis broken inside [ ]")
            for fault, pattern, japanese_only in CHECKS:
                if (japanese or not japanese_only) and pattern.search(line):
                    faults.append(f"{where}: {fault}")
    for fault in faults:
        print("FAIL:", fault)
    if faults:
        sys.exit(1)
    print(f"ok: {len(pages)} manual pages read well at 80 columns")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that the committed translations are complete and current.

    check-translations.py LUPDATE SOURCE_DIR TS_FILE [INCLUDE_DIR...]

Runs lupdate over the sources into a copy of TS_FILE, with the options the build's
update_translations target uses, and fails when a message of the copy has no translation,
is unfinished, or is no longer in the sources (vanished or obsolete): then the committed file
lacks an English text, or is out of date with the sources.
"""

import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    lupdate, sources, committed = sys.argv[1:4]
    includes = sys.argv[4:]
    with tempfile.TemporaryDirectory() as folder:
        copy = Path(folder) / Path(committed).name
        shutil.copyfile(committed, copy)
        command = [lupdate, "-source-language", "ja", "-target-language", "en", "-locations", "none"]
        for include in includes:
            command.append("-I" + include)
        command += [sources, "-ts", str(copy)]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout + run.stderr, file=sys.stderr)
            print(f"lupdate failed with status {run.returncode}", file=sys.stderr)
            return 1
        root = ET.parse(copy).getroot()
    problems = []
    count = 0
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            count += 1
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "missing"
            text = (translation.text or "") if translation is not None else ""
            if kind in ("unfinished", "vanished", "obsolete", "missing") or not text:
                state = kind or "empty"
                if state == "unfinished" and not text:
                    state = "no translation"
                problems.append(f"{name}: {source!r}: {state}")
    if root.get("sourcelanguage") != "ja" or root.get("language") != "en":
        problems.append(f"{committed}: languages are {root.get('sourcelanguage')} -> {root.get('language')}, not ja -> en")
    if count == 0:
        problems.append("lupdate found no message at all")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} of {count} messages need work: run "
              "'cmake --build build --target update_translations' and translate them in "
              f"{committed}", file=sys.stderr)
        return 1
    print(f"all {count} messages translated and current")
    return 0


if __name__ == "__main__":
    sys.exit(main())

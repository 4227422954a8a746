#!/usr/bin/env python3
"""Writes the desktop icons of the hicolor theme from the drawings in
resources/pixelart/make-pictures.py:

  resources/icons/hicolor/NxN/apps/pelko.png   the sizes of make-pictures.py --icons
  resources/desktop/pelko.svg                   the scalable icon: every pixel of the 32 pixel
                                                program icon a square, so it stays crisp pixel
                                                art at every size and matches the PNGs

    make-desktop-icons.py            write them
    make-desktop-icons.py --check    exit 1 if a committed icon differs from the drawings

The installed names are the application id's (cmake/install.cmake).
"""

import argparse
import importlib.util
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
PICTURES = HERE.parent / "pixelart" / "make-pictures.py"
SVG = HERE / "pelko.svg"
HICOLOR = HERE.parent / "icons"
ICON_NAME = "pelko"
# The size a viewer shows when it does not scale the picture itself.
DISPLAY_SIZE = 256


def load_pictures():
    found = importlib.util.spec_from_file_location("make_pictures", PICTURES)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def rectangles(grid, key):
    """The pixels of one colour as rectangles (x, y, width, height): runs within a row,
    joined with the same run of the rows below."""
    open_runs = {}  # (x, width) -> [y, height] still growing
    done = []
    for y, row in enumerate(grid):
        runs = set()
        x = 0
        while x < len(row):
            if row[x] == key:
                start = x
                while x < len(row) and row[x] == key:
                    x += 1
                runs.add((start, x - start))
            else:
                x += 1
        for run in list(open_runs):
            if run not in runs:
                top, height = open_runs.pop(run)
                done.append((run[0], top, run[1], height))
        for run in runs:
            if run in open_runs:
                open_runs[run][1] += 1
            else:
                open_runs[run] = [y, 1]
    for run, (top, height) in open_runs.items():
        done.append((run[0], top, run[1], height))
    done.sort(key=lambda r: (r[1], r[0]))
    # The rectangles must cover exactly the pixels of that colour, each once.
    covered = [[0] * len(row) for row in grid]
    for x, y, w, h in done:
        for dy in range(h):
            for dx in range(w):
                covered[y + dy][x + dx] += 1
    for y, row in enumerate(grid):
        for x, ch in enumerate(row):
            if covered[y][x] != (ch == key):
                raise ValueError(f"colour {key!r}: pixel {x},{y} covered {covered[y][x]} times")
    return done


def svg_text(grid, colours):
    width, height = len(grid[0]), len(grid)
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{DISPLAY_SIZE}" height="{DISPLAY_SIZE}" '
        f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">',
        "  <title>Pelko</title>",
    ]
    for key in sorted(set("".join(grid))):
        red, green, blue, alpha = colours[key]
        if alpha == 0:
            continue
        path = "".join(f"M{x} {y}h{w}v{h}h-{w}z" for x, y, w, h in rectangles(grid, key))
        opacity = "" if alpha == 255 else f' fill-opacity="{alpha / 255:.3f}"'
        lines.append(f'  <path fill="#{red:02x}{green:02x}{blue:02x}"{opacity} d="{path}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Writes Pelko's desktop icons.")
    parser.add_argument("--check", action="store_true",
                        help="compare the committed icons with the drawings, write nothing")
    args = parser.parse_args()

    pictures = load_pictures()
    files = [(HICOLOR / path, data)
             for path, data in pictures.render(pictures.desktop_icons(ICON_NAME))]
    files.append((SVG, svg_text(pictures.ICON_32, pictures.ICON_COLOURS).encode("utf-8")))
    if args.check:
        problems = [path for path, data in files if not path.is_file() or path.read_bytes() != data]
        for path in problems:
            print(f"{path.relative_to(HERE.parent)}: differs from the drawing in {PICTURES.name}; "
                  f"run {Path(__file__).name}", file=sys.stderr)
        return 1 if problems else 0
    for path, data in files:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Draws Pelko's pictures and writes them as PNG files.

Every picture is a grid of characters, one character a pixel, with a palette that maps
each character to a colour; "." is transparent everywhere. The files are written with the
standard library alone (zlib and struct), as indexed-colour PNGs, byte for byte the same on
every run, so the committed PNGs can be checked against this source.

    make-pictures.py                 write resources/icons/*.png and resources/pictures/*.png
    make-pictures.py --check         exit 1 if a committed picture differs from this source
    make-pictures.py --icons DIR     also write DIR/hicolor/NxN/apps/NAME.png for the desktop
                     [--icon-name NAME]
"""

import argparse
import struct
import sys
import zlib
from pathlib import Path

RESOURCES = Path(__file__).resolve().parent.parent

TRANSPARENT = (0, 0, 0, 0)

# ---------------------------------------------------------------------------------------
# The program icon: a yellow ">" with a red shadow and a dark brown outline, lit from the
# top. The alternate tray icon, shown while the icon flashes, is the same shape with the
# colours of sign and shadow exchanged.

ICON_COLOURS = {
    ".": TRANSPARENT,
    "k": (72, 24, 0, 255),      # outline
    "Y": (255, 214, 0, 255),    # sign
    "y": (255, 246, 150, 255),  # lit edge of the sign
    "R": (222, 32, 32, 255),    # shadow
}
ALT_ICON_COLOURS = {
    ".": TRANSPARENT,
    "k": (72, 0, 0, 255),
    "Y": (222, 32, 32, 255),
    "y": (255, 150, 136, 255),
    "R": (255, 214, 0, 255),
}

ICON_32 = (
    "................................",
    "................................",
    "..kkkkkkkkkk....................",
    "..kyyyyyyyykkk..................",
    "..kkkYYYYYYyykk.................",
    "....kkYYYYYYYykkk...............",
    "....kRRRYYYYYYyykk..............",
    "....kkkRRYYYYYYYykkk............",
    "......kkRRRYYYYYYyykk...........",
    ".......kkkRRYYYYYYYykkk.........",
    ".........kkRRRYYYYYYyykk........",
    "..........kkkRRYYYYYYYykkk......",
    "............kkRRRYYYYYYyykk.....",
    ".............kkkRRYYYYYYYykkk...",
    "...............kkRRRYYYYYYyyk...",
    "................kkyyYYYYYYRkk...",
    "..............kkkyYYYYYYYRRRkkk.",
    ".............kkyyYYYYYYRRRRRRRk.",
    "...........kkkyYYYYYYYRRRRRRkkk.",
    "..........kkyyYYYYYYRRRRRRRkk...",
    "........kkkyYYYYYYYRRRRRRkkk....",
    ".......kkyyYYYYYYRRRRRRRkk......",
    ".....kkkyYYYYYYYRRRRRRkkk.......",
    "....kkyyYYYYYYRRRRRRRkk.........",
    "..kkkyYYYYYYYRRRRRRkkk..........",
    "..kyyYYYYYYRRRRRRRkk............",
    "..kkkkkkRRRRRRRRkkk.............",
    "....kkkRRRRRRRRkk...............",
    "....kRRRRRRRRkkk................",
    "....kkkkkkkkkk..................",
    "................................",
    "................................",
)

# The same sign drawn again for 16 pixels, where the 32 pixel one cannot simply shrink.
ICON_16 = (
    "kkkkkk..........",
    "kYYYYkkk........",
    "kkkYYYYkk.......",
    ".kRRYYYYkkk.....",
    ".kkkRRYYYYkk....",
    "...kkRRYYYYkkk..",
    "....kkkRRYYYYk..",
    ".....kkYYYYRkkk.",
    "...kkkYYYYRRRRk.",
    "..kkYYYYRRRRkkk.",
    "kkkYYYYRRRRkk...",
    "kYYYYRRRRkkk....",
    "kkkkRRRRkk......",
    ".kRRRRkkk.......",
    ".kkkkkk.........",
    "................",
)


# ---------------------------------------------------------------------------------------
# Tool pictures, 16 x 16: settings (a wrench with a screwdriver), to the tray (an arrow down
# and right), help (a question mark).

TOOLS = (
    ".....kk.......k.",
    "....kwdk.....kwk",
    "....kssdk...kwk.",
    "....kksdk..kwk..",
    ".kkkwssdk.kwk...",
    "kwsksssdkkwk....",
    "kssssssdkwk.....",
    ".kssssssdk......",
    "..kkkkkssdk.....",
    "....khokssdk....",
    "...khRrkkssdk...",
    "..khRrk..kssdk..",
    ".khRrk....kssk..",
    "khRrk......kk...",
    ".krk............",
    "..k.............",
)

ARROW = (
    "..k.............",
    ".kMk............",
    "kMmMk...........",
    ".kMmMk.......k..",
    "..kMmMk.....kdk.",
    "...kMmMk...kmdk.",
    "....kMmMk.kmMdk.",
    ".....kMmMkmMMdk.",
    "......kMMmMMMdk.",
    ".......kmMMMMdk.",
    "......kmMMMMMdk.",
    ".....kmMMMMMMdk.",
    "....kmMMMMMMMdk.",
    "...kddddddddddk.",
    "....kkkkkkkkkk..",
    "................",
)

QUESTION = (
    "................",
    "....kkkkkkk.....",
    "...kyyyyyyyk....",
    "..kyYYYYYYYdk...",
    "..kYYdkkkYYYdk..",
    "..kkkk...kYYdk..",
    "........kYYYdk..",
    ".......kYYYdk...",
    "......kYYYdk....",
    "......kYYdk.....",
    "......kYYdk.....",
    "......kkkkk.....",
    "......kyydk.....",
    "......kYYdk.....",
    "......kkkkk.....",
    "................",
)


# The hidden picture of the about box: a smiling face.
FACE = (
    "................................",
    "................................",
    "..............kkkk..............",
    "...........kkkYYYYkkk...........",
    ".........kkYYYYYYYYYYkk.........",
    ".......kkYYYYYYYYYYYYYYkk.......",
    "......kYYYYYYYYYYYYYYYYYYk......",
    ".....kYYyyyyYYYYYYYYYYYYYdk.....",
    ".....kYYyyyyYYYYYYYYYYYYYYk.....",
    "....kYYYyyyyYYYYYYYYYYYYYYdk....",
    "....kYYYyyykkYYYYYYYkkYYYYdk....",
    "...kYYYYYYkwkkYYYYYkwkkYYYddk...",
    "...kYYYYYYkwkkYYYYYkwkkYYYYdk...",
    "...kYYYYYYkkkkYYYYYkkkkYYYYdk...",
    "..kYYYYYYYkkkkYYYYYkkkkYYYYddk..",
    "..kYYYYYYYYkkYYYYYYYkkYYYYdddk..",
    "..kYYYYYYYYYYYYYYYYYYYYYYYdddk..",
    "..kYYYpppYkkkkkkkkkkkkYpppdddk..",
    "...kYYpppkrrrrrrrrrrrrkpppddk...",
    "...kYYYYYkrrrrrrrrrrrrkYYdddk...",
    "...kYYYYYYkrrrrrrrrrrkYYYdddk...",
    "....kYYYYYYkrrrrrrrrkYYYdddk....",
    "....kYYYYYYYkttttttkYYYddddk....",
    ".....kYYYYYYYkkttkkYYYddddk.....",
    ".....kYYYYYYYYYkkYYYYdddddk.....",
    "......kdYYYYYYYYYYYddddddk......",
    ".......kkdddYYYddddddddkk.......",
    ".........kkddddddddddkk.........",
    "...........kkkddddkkk...........",
    "..............kkkk..............",
    "................................",
    "................................",
)


# ---------------------------------------------------------------------------------------
# A bitmap font of 12 pixel high glyphs for exactly the characters of the main button's
# captions, 11 pixels wide for the Japanese ones.
GLYPHS = {
    '引': (
        "...........",
        ".#####...#.",
        ".....#...#.",
        ".....#...#.",
        ".#####...#.",
        ".#.......#.",
        ".#.......#.",
        ".######..#.",
        "......#..#.",
        "......#..#.",
        ".....#...#.",
        "...##....#.",
    ),
    '用': (
        "...........",
        ".#########.",
        ".#...#...#.",
        ".#...#...#.",
        ".#########.",
        ".#...#...#.",
        ".#...#...#.",
        ".#########.",
        ".#...#...#.",
        ".#...#...#.",
        "#....#...#.",
        "#....#..##.",
    ),
    '符': (
        "..#....#...",
        ".####.####.",
        "#..#.#..#..",
        "...........",
        "...#....#..",
        "..#.....#..",
        ".##.#######",
        "#.#.....#..",
        "..#..#..#..",
        "..#...#.#..",
        "..#.....#..",
        "..#....##..",
    ),
    'を': (
        "....#......",
        "....#......",
        ".#######...",
        "...#.......",
        "...#..###..",
        "..#.##..#..",
        ".##....#...",
        "......#....",
        ".....#.....",
        "....#......",
        "....#......",
        ".....#####.",
    ),
    'つ': (
        "...........",
        "...........",
        "...........",
        ".######....",
        ".......##..",
        ".........#.",
        ".........#.",
        ".........#.",
        "........#..",
        "......##...",
        "....##.....",
        "...........",
    ),
    'け': (
        "...........",
        ".#.....#...",
        ".#.....#...",
        ".#..######.",
        ".#.....#...",
        ".#.....#...",
        ".#.....#...",
        ".#.....#...",
        "..#....#...",
        "..#...#....",
        ".....#.....",
        "....#......",
    ),
    'る': (
        "...........",
        "..######...",
        "......#....",
        ".....#.....",
        "....#......",
        "...#.###...",
        "..##....#..",
        ".#.......#.",
        ".........#.",
        "...###...#.",
        "..#..##.#..",
        "...###.#...",
    ),
    # The English caption's letters, on the same baseline, narrower as Latin letters are.
    'Q': (
        ".......",
        "..###..",
        ".#...#.",
        "#.....#",
        "#.....#",
        "#.....#",
        "#.....#",
        "#...#.#",
        ".#...#.",
        "..###.#",
        ".......",
        ".......",
    ),
    'u': (
        "......",
        "......",
        "......",
        "......",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        "#...##",
        ".###.#",
        "......",
        "......",
    ),
    'o': (
        "......",
        "......",
        "......",
        "......",
        ".####.",
        "#....#",
        "#....#",
        "#....#",
        "#....#",
        ".####.",
        "......",
        "......",
    ),
    't': (
        ".....",
        ".....",
        ".#...",
        ".#...",
        "####.",
        ".#...",
        ".#...",
        ".#...",
        ".#..#",
        "..##.",
        ".....",
        ".....",
    ),
    'e': (
        "......",
        "......",
        "......",
        "......",
        ".####.",
        "#....#",
        "######",
        "#.....",
        "#....#",
        ".####.",
        "......",
        "......",
    ),
}

# ---------------------------------------------------------------------------------------
# Palettes of the tool pictures and the hidden picture.

TOOLS_COLOURS = {
    ".": TRANSPARENT,
    "k": (40, 40, 56, 255),     # outline
    "s": (170, 176, 190, 255),  # steel
    "w": (228, 232, 240, 255),  # lit steel
    "d": (110, 116, 130, 255),  # steel in shade
    "o": (240, 160, 40, 255),   # brass ferrule
    "R": (214, 40, 40, 255),    # handle
    "h": (255, 130, 110, 255),  # lit handle
    "r": (140, 20, 20, 255),    # handle in shade
}
ARROW_COLOURS = {
    ".": TRANSPARENT,
    "k": (80, 0, 70, 255),
    "M": (224, 32, 192, 255),
    "m": (255, 140, 240, 255),
    "d": (160, 0, 130, 255),
}
QUESTION_COLOURS = {
    ".": TRANSPARENT,
    "k": (90, 50, 0, 255),
    "Y": (255, 220, 0, 255),
    "y": (255, 250, 170, 255),
    "d": (210, 140, 0, 255),
}
FACE_COLOURS = {
    ".": TRANSPARENT,
    "k": (70, 40, 10, 255),
    "Y": (255, 210, 40, 255),
    "y": (255, 244, 170, 255),
    "d": (235, 160, 20, 255),
    "w": (255, 255, 255, 255),
    "p": (255, 140, 150, 255),   # cheeks
    "r": (170, 20, 40, 255),     # mouth
    "t": (255, 110, 120, 255),   # tongue
}

# The main button's caption: red letters on a transparent ground, so the button's own
# colour shows through.
CAPTION = "引用符をつける"
CAPTION_EN = "Quote"
CAPTION_SIZE = (87, 20)
CAPTION_COLOURS = {".": TRANSPARENT, "#": (208, 0, 0, 255)}
GLYPH_GAP = 1


def caption_grid(text, size, gap):
    """Sets text in the glyphs above, centred in a grid of the given size."""
    width, height = size
    glyphs = [GLYPHS[ch] for ch in text]
    ink_width = sum(len(g[0]) for g in glyphs) + gap * (len(glyphs) - 1)
    ink_height = max(len(g) for g in glyphs)
    if ink_width > width or ink_height > height:
        raise ValueError(f"{text!r} needs {ink_width}x{ink_height} pixels")
    rows = [["."] * width for _ in range(height)]
    x = (width - ink_width) // 2
    top = (height - ink_height) // 2
    for glyph in glyphs:
        for dy, line in enumerate(glyph):
            for dx, ch in enumerate(line):
                if ch == "#":
                    rows[top + dy][x + dx] = "#"
        x += len(glyph[0]) + gap
    return tuple("".join(r) for r in rows)


# ---------------------------------------------------------------------------------------
# Grids to pixels, pixels to PNG.

def check_grid(name, grid, colours, size=None):
    widths = {len(row) for row in grid}
    if len(widths) != 1:
        raise ValueError(f"{name}: rows of different widths {sorted(widths)}")
    actual = (widths.pop(), len(grid))
    if size is not None and actual != size:
        raise ValueError(f"{name}: {actual[0]}x{actual[1]}, expected {size[0]}x{size[1]}")
    unknown = set("".join(grid)) - set(colours)
    if unknown:
        raise ValueError(f"{name}: no colour for {''.join(sorted(unknown))!r}")


def enlarge(grid, factor):
    """Nearest-neighbour enlargement by a whole factor."""
    return tuple("".join(ch * factor for ch in row) for row in grid for _ in range(factor))


def pad(grid, size):
    """Centres a grid in a larger transparent one."""
    width = len(grid[0])
    left = (size - width) // 2
    top = (size - len(grid)) // 2
    blank = "." * size
    rows = [blank] * top
    rows += ["." * left + row + "." * (size - width - left) for row in grid]
    rows += [blank] * (size - len(rows))
    return tuple(rows)


def _chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_bytes(grid, colours):
    """An indexed-colour PNG of the grid: the palette holds only the colours it uses, in
    the order of their characters, at the smallest bit depth that holds them."""
    keys = sorted(set("".join(grid)))
    if len(keys) > 256:
        raise ValueError("more than 256 colours")
    index = {k: i for i, k in enumerate(keys)}
    depth = next(d for d in (1, 2, 4, 8) if len(keys) <= 1 << d)
    per_byte = 8 // depth
    width, height = len(grid[0]), len(grid)
    raw = bytearray()
    for row in grid:
        raw.append(0)  # filter type None
        for start in range(0, width, per_byte):
            byte = 0
            for i, ch in enumerate(row[start:start + per_byte]):
                byte |= index[ch] << (8 - depth * (i + 1))
            raw.append(byte)
    palette = [colours[k] for k in keys]
    data = b"\x89PNG\r\n\x1a\n"
    data += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0))
    data += _chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
    alpha = bytes(c[3] for c in palette)
    if alpha.rstrip(b"\xff"):
        data += _chunk(b"tRNS", alpha.rstrip(b"\xff"))
    data += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += _chunk(b"IEND", b"")
    return data


# ---------------------------------------------------------------------------------------
# What is written where.

def pictures():
    """The pictures of resources/pelko.qrc: (path below resources/, grid, colours, size,
    most colours allowed)."""
    return [
        ("icons/pelko.png", ICON_32, ICON_COLOURS, (32, 32), 16),
        ("icons/pelko-alt.png", ICON_32, ALT_ICON_COLOURS, (32, 32), 16),
        ("pictures/tool-settings.png", TOOLS, TOOLS_COLOURS, (16, 16), 16),
        ("pictures/tool-tray.png", ARROW, ARROW_COLOURS, (16, 16), 16),
        ("pictures/tool-help.png", QUESTION, QUESTION_COLOURS, (16, 16), 16),
        ("pictures/cmddo.png", caption_grid(CAPTION, CAPTION_SIZE, GLYPH_GAP), CAPTION_COLOURS,
         CAPTION_SIZE, 16),
        ("pictures/cmddo-en.png", caption_grid(CAPTION_EN, CAPTION_SIZE, GLYPH_GAP), CAPTION_COLOURS,
         CAPTION_SIZE, 16),
        ("pictures/about-hidden.png", FACE, FACE_COLOURS, (32, 32), 16),
    ]


# Desktop icon sizes: whole enlargements of the 16 or 32 pixel drawing, or the 16 pixel
# drawing centred where no whole factor fits.
ICON_SIZES = {
    16: lambda: ICON_16,
    22: lambda: pad(ICON_16, 22),
    24: lambda: pad(ICON_16, 24),
    32: lambda: ICON_32,
    48: lambda: enlarge(ICON_16, 3),
    64: lambda: enlarge(ICON_32, 2),
    128: lambda: enlarge(ICON_32, 4),
    256: lambda: enlarge(ICON_32, 8),
}


def desktop_icons(name):
    return [(f"hicolor/{n}x{n}/apps/{name}.png", make(), ICON_COLOURS, (n, n), 16)
            for n, make in ICON_SIZES.items()]


def render(entries):
    """(relative path, PNG bytes) for every entry, after checking each grid."""
    out = []
    for path, grid, colours, size, most in entries:
        check_grid(path, grid, colours, size)
        used = len(set("".join(grid)))
        if used > most:
            raise ValueError(f"{path}: {used} colours, at most {most} allowed")
        out.append((path, png_bytes(grid, colours)))
    return out


def qrc_aliases(qrc):
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.parse(qrc).getroot()
    return {f.get("alias") or f.text: f.text for f in root.iter("file")}


def main():
    parser = argparse.ArgumentParser(description="Draws Pelko's pictures.")
    parser.add_argument("--check", action="store_true",
                        help="compare the committed pictures with this source, write nothing")
    parser.add_argument("--icons", metavar="DIR", type=Path,
                        help="also write the desktop icons in a hicolor tree below DIR")
    parser.add_argument("--icon-name", default="pelko", help="file name of the desktop icons")
    args = parser.parse_args()

    files = render(pictures())
    if args.check:
        problems = []
        for path, data in files:
            target = RESOURCES / path
            if not target.is_file():
                problems.append(f"{path}: missing")
            elif target.read_bytes() != data:
                problems.append(f"{path}: differs from {Path(__file__).name}")
        aliases = qrc_aliases(RESOURCES / "pelko.qrc")
        for path, _ in files:
            if aliases.get(path) != path:
                problems.append(f"pelko.qrc: no alias {path} for the file {path}")
        for problem in problems:
            print(problem, file=sys.stderr)
        return 1 if problems else 0

    for path, data in files:
        target = RESOURCES / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
    if args.icons:
        for path, data in render(desktop_icons(args.icon_name)):
            target = args.icons / path
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())

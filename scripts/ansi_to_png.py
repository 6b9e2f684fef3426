#!/usr/bin/env python3
"""Turns a terminal capture with colours (tmux capture-pane -e -p) into a PNG picture.

Reads the ANSI text on standard input, keeps each cell's character and 16-colour foreground and
background (SGR 30-37, 90-97, 40-47, 100-107, 1 as bright, 7 as reverse, 0/39/49 as reset), and
draws it with PIL when it is installed, otherwise as SVG handed to ImageMagick's convert.

Usage: ansi_to_png.py OUT.png [COLUMNS ROWS] < capture.ansi
"""
import html
import re
import shutil
import subprocess
import sys
import tempfile

# The 16 colours of the VGA text palette, in ANSI order (black, red, green, yellow, ...).
PALETTE = ["#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
           "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff"]
CELL_W, CELL_H, FONT_SIZE = 10, 20, 16
SGR = re.compile(r"\x1b\[([0-9;]*)m")


def parse(text, columns, rows):
    cells = [[(" ", 7, 0) for _ in range(columns)] for _ in range(rows)]
    # tmux carries the colours from one line of a capture to the next.
    fg, bg, bold, reverse = 7, 0, False, False
    for y, line in enumerate(text.split("\n")[:rows]):
        x, at = 0, 0
        while at < len(line) and x < columns:
            m = SGR.match(line, at)
            if m:
                codes = [int(c) for c in m.group(1).split(";") if c] or [0]
                for c in codes:
                    if c == 0:
                        fg, bg, bold, reverse = 7, 0, False, False
                    elif c == 1:
                        bold = True
                    elif c == 7:
                        reverse = True
                    elif c == 22:
                        bold = False
                    elif c == 27:
                        reverse = False
                    elif 30 <= c <= 37:
                        fg = c - 30
                    elif 90 <= c <= 97:
                        fg = c - 90 + 8
                    elif c == 39:
                        fg = 7
                    elif 40 <= c <= 47:
                        bg = c - 40
                    elif 100 <= c <= 107:
                        bg = c - 100 + 8
                    elif c == 49:
                        bg = 0
                at = m.end()
                continue
            if line[at] == "\x1b":  # another escape sequence: skip it
                end = re.match(r"\x1b\[[0-9;?]*[A-Za-z]", line[at:])
                at += end.end() if end else 1
                continue
            f = fg + 8 if bold and fg < 8 else fg
            cells[y][x] = (line[at], bg if reverse else f, f if reverse else bg)
            x += 1
            at += 1
    return cells


def draw_pil(cells, out):
    from PIL import Image, ImageDraw, ImageFont
    image = Image.new("RGB", (len(cells[0]) * CELL_W, len(cells) * CELL_H))
    draw = ImageDraw.Draw(image)
    try:
        font = ImageFont.truetype("DejaVuSansMono.ttf", FONT_SIZE)
    except OSError:
        font = ImageFont.load_default()
    for y, row in enumerate(cells):
        for x, (ch, fg, bg) in enumerate(row):
            box = (x * CELL_W, y * CELL_H, (x + 1) * CELL_W - 1, (y + 1) * CELL_H - 1)
            draw.rectangle(box, fill=PALETTE[bg])
            if ch != " ":
                draw.text((x * CELL_W, y * CELL_H + 1), ch, font=font, fill=PALETTE[fg])
    image.save(out)


def draw_svg(cells, out):
    width, height = len(cells[0]) * CELL_W, len(cells) * CELL_H
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}">',
             f'<rect width="{width}" height="{height}" fill="#000000"/>']
    for y, row in enumerate(cells):
        for x, (_, _, bg) in enumerate(row):
            if bg:
                parts.append(f'<rect x="{x * CELL_W}" y="{y * CELL_H}" width="{CELL_W}" '
                             f'height="{CELL_H}" fill="{PALETTE[bg]}"/>')
        for x, (ch, fg, _) in enumerate(row):
            if ch != " ":
                parts.append(f'<text x="{x * CELL_W}" y="{y * CELL_H + 15}" fill="{PALETTE[fg]}" '
                             f'font-family="DejaVu Sans Mono" font-size="{FONT_SIZE}" '
                             f'textLength="{CELL_W}">{html.escape(ch)}</text>')
    parts.append("</svg>")
    convert = shutil.which("magick") or shutil.which("convert")
    if not convert:
        sys.exit("ansi_to_png: needs python3-pil or ImageMagick")
    with tempfile.NamedTemporaryFile("w", suffix=".svg", encoding="utf-8") as svg:
        svg.write("\n".join(parts))
        svg.flush()
        subprocess.run([convert, svg.name, out], check=True)


def main():
    out = sys.argv[1]
    columns = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    rows = int(sys.argv[3]) if len(sys.argv) > 3 else 25
    cells = parse(sys.stdin.read(), columns, rows)
    try:
        import PIL  # noqa: F401
        draw_pil(cells, out)
    except ImportError:
        draw_svg(cells, out)


if __name__ == "__main__":
    main()

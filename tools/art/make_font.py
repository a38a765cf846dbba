#!/usr/bin/python3
"""FontBlock: the scroller's 32 x 32 font, ten cells across and six down.

The letters go by at 280 pixels a second, so they are bold (DejaVu Sans Bold,
capitals 28 rows tall) with a dark outline that keeps them apart from the logo
below. Coverage is thresholded at one half before any colour is applied, so no
anti-alias pixel of an odd colour is left on an edge; the shading is then laid
on by rows: one gold gradient shared by every cell, so a full stop sits in the
same colours as the foot of the letters beside it, with a bright rim on the
upper-left edges and a darker rim on the lower-right ones.

The body stays within columns and rows 2..29 of its cell and the outline within
1..30, so a cell copied next to another never touches its neighbour's pixels.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw

import artlib

CELL = 32
# Which character each cell holds, row by row; None marks a cell that no code
# uses. The blank (which "[" shares) is a cell too, and stays empty.
GRID = [
    [None, "!", '"', "*", "_", "+", "#", "`", "(", ")"],
    [" ", "]", ",", "-", ".", "&", "0", "1", "2", "3"],
    ["4", "5", "6", "7", "8", "9", ":", ";", None, None],
    [None, "?", None, "A", "B", "C", "D", "E", "F", "G"],
    ["H", "I", "J", "K", "L", "M", "N", "O", "P", "Q"],
    ["R", "S", "T", "U", "V", "W", "X", "Y", "Z", None],
]

OUTLINE, SHADE, HILITE = 1, 2, 12
GRADIENT = list(range(3, 12))       # nine colours, top of the letters to the foot
# The font's colours, entries 1..12 of the scroller palette (6-bit components).
COLOURS = [
    (6, 4, 14),      # 1 outline
    (34, 16, 4),     # 2 lower-right rim
    (60, 60, 50),    # 3 gradient, top
    (60, 57, 36),
    (60, 51, 22),
    (59, 43, 11),
    (52, 30, 5),     # 7 the dark band across the middle, as on polished metal
    (60, 47, 14),
    (60, 54, 26),
    (60, 58, 40),
    (56, 46, 24),    # 11 foot
    (60, 60, 60),    # 12 upper-left rim
]

BODY_TOP, BODY_BOTTOM = 2, 29       # rows a capital occupies
BODY_LEFT, BODY_RIGHT = 2, 29
WIDEN = 1.1                         # the screen's tall pixels make glyphs look narrow
SUPER = 8


def char_cover(f, ch, cap_top, scale):
    """Coverage of one character scaled into the body box, as a 32 x 32 float map."""
    left, top, right, bottom = f.getbbox(ch, anchor="ls")
    img = Image.new("L", (right - left + 2 * SUPER, bottom - top + 2 * SUPER), 0)
    ImageDraw.Draw(img).text((SUPER - left, SUPER - top), ch, font=f, fill=255, anchor="ls")
    a = np.asarray(img, dtype=np.float64) / 255.0
    ys, xs = np.nonzero(a > 0)
    a = a[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    top += ys.min() - SUPER
    box_w = BODY_RIGHT - BODY_LEFT + 1
    box_h = BODY_BOTTOM - BODY_TOP + 1
    h = a.shape[0] * scale
    w = min(box_w, a.shape[1] * scale * WIDEN)
    y0 = BODY_TOP + (top - cap_top) * scale
    if h > box_h:                    # tall signs (brackets, Q's tail) are squeezed in
        h, y0 = box_h, BODY_TOP
    y0 = min(max(y0, BODY_TOP), BODY_BOTTOM + 1 - h)   # a comma's tail is lifted in
    wi, hi = max(1, int(round(w))), max(1, int(round(h)))
    yi = int(round(y0))
    yi = min(max(yi, BODY_TOP), BODY_BOTTOM + 1 - hi)
    xi = BODY_LEFT + (box_w - wi) // 2
    out = np.zeros((CELL, CELL))
    out[yi:yi + hi, xi:xi + wi] = artlib.resample(a, wi, hi)
    return out


def shade_cell(body):
    cell = np.zeros((CELL, CELL), dtype=np.uint8)
    outline = artlib.dilate(body, 1, square=True) & ~body
    cell[outline] = OUTLINE
    rows = np.arange(CELL)[:, None].repeat(CELL, axis=1)
    t = (rows - BODY_TOP) / (BODY_BOTTOM - BODY_TOP + 1)
    band = np.clip((t * len(GRADIENT)).astype(int), 0, len(GRADIENT) - 1)
    grad = np.array(GRADIENT, dtype=np.uint8)[band]
    cell[body] = grad[body]
    lower_right = body & (~artlib.shift(body, -1, 0) | ~artlib.shift(body, 0, -1))
    upper_left = body & (~artlib.shift(body, 1, 0) | ~artlib.shift(body, 0, 1))
    cell[lower_right] = SHADE
    cell[upper_left & ~lower_right] = HILITE
    return cell


def font_picture():
    f = artlib.font(artlib.SANS_BOLD, 40 * SUPER)
    _, cap_top, _, cap_bottom = f.getbbox("H", anchor="ls")
    scale = (BODY_BOTTOM - BODY_TOP + 1) / (cap_bottom - cap_top)
    pic = np.zeros((200, 320), dtype=np.uint8)
    for k, row in enumerate(GRID):
        for j, ch in enumerate(row):
            if ch is None or ch == " ":
                continue
            body = char_cover(f, ch, cap_top, scale) >= 0.5
            pic[32 * k:32 * k + 32, 32 * j:32 * j + 32] = shade_cell(body)
    return pic


def palette():
    """The font's part of the scroller palette: entry 0 black, 1..12 the font, rest black."""
    return [(0, 0, 0)] + COLOURS + [(0, 0, 0)] * (256 - 13)


def build():
    pic = font_picture()
    pal = artlib.palette_bytes(palette())
    return {"FontBlock.bin": pic.tobytes()}, {"font.png": artlib.preview(pic, pal),
                                              "font_x3.png": artlib.preview(pic, pal, 3)}


if __name__ == "__main__":
    import make_all
    make_all.main(["font"] + sys.argv[1:])

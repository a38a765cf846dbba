#!/usr/bin/python3
"""LogoBlock: the title logo under the scroller, and the scroller's palette.

LATCH over WORK in slanted bold capitals, as polished chrome: each letter is a
rounded bevel (a height field grown from the distance to its edge), and every
pixel takes its colour from a sky-over-ground ramp at a place set by its row and
by which way its surface faces, so the faces carry the sky-to-horizon-to-ground
gradient and the bevels catch the sky above or the ground below. All of it is
worked out four times finer than the screen and averaged down, which is where
the smooth steps come from; the 223-colour ramp is fine enough that no two
neighbouring rows of a face differ by more than a step of the DAC.

A dark outline keeps the letter edges crisp on the black, and a drop shadow to
the lower right lifts the logo off the screen.

Palette: 0 black, 1..12 the font's, 13..20 outline and shadow, 21..243 the
chrome ramp, 244..255 black.
"""
import sys

import numpy as np
from PIL import Image, ImageDraw

import artlib
import make_font

SS = 4                                   # supersampling factor
LINES = [("LATCH", 10), ("WORK", 82)]    # word and the screen row of its cap tops
CAP = 60                                 # cap height in screen rows
MAX_WIDTH = 296
SLANT = 0.22                             # sideways shift per row, for the italic
TRACK = -0.02                            # letter spacing, as a share of the cap height
BEVEL = 5.0                              # bevel width in screen pixels
CONDENSED_BOLD = artlib.DEJAVU + "DejaVuSansCondensed-Bold.ttf"

OUTLINE, SHADOW_DEEP, SHADOW = 13, 14, 15
RAMP0, RAMP1 = 21, 243
DARKS = [
    (10, 12, 26),   # 13 outline
    (4, 4, 11),     # 14 shadow
    (7, 7, 17),     # 15 shadow rim
    (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0),
]
# Sky above the horizon, ground below it; positions along the ramp 0..1.
CHROME = [
    (0.00, (6, 8, 24)),
    (0.16, (12, 20, 44)),
    (0.34, (26, 40, 58)),
    (0.47, (48, 54, 60)),
    (0.505, (60, 60, 60)),
    (0.535, (22, 13, 6)),
    (0.60, (34, 20, 8)),
    (0.75, (50, 34, 14)),
    (0.90, (60, 52, 30)),
    (1.00, (60, 60, 52)),
]


def render_line(word, f, cap_px):
    """Supersampled coverage of one word, slanted, as a float array."""
    _, cap_top, _, cap_bottom = f.getbbox("H", anchor="ls")
    track = int(round(TRACK * cap_px))
    widths = [f.getlength(ch) for ch in word]
    total = int(sum(widths) + track * (len(word) - 1)) + 4 * cap_px
    img = Image.new("L", (total, cap_px * 2), 0)
    d = ImageDraw.Draw(img)
    x = cap_px
    base = cap_px * 3 // 2
    for ch, wch in zip(word, widths):
        d.text((x, base), ch, font=f, fill=255, anchor="ls")
        x += wch + track
    # Slant: rows above the baseline move right.
    img = img.transform(img.size, Image.AFFINE, (1, SLANT, -SLANT * base, 0, 1, 0),
                        resample=Image.BICUBIC)
    a = np.asarray(img, dtype=np.float64) / 255.0
    ys, xs = np.nonzero(a > 0.02)
    top = base + cap_top          # cap top row in this image
    return a[:, xs.min():xs.max() + 1], top, ys.max() + 1


def letter_shape():
    """Boolean supersampled lettering for the whole picture."""
    size = CAP * SS * 1.0
    f = artlib.font(CONDENSED_BOLD, int(size))
    _, t, _, b = f.getbbox("H", anchor="ls")
    f = artlib.font(CONDENSED_BOLD, int(round(size * CAP * SS / (b - t))))
    shape = np.zeros((200 * SS, 320 * SS), dtype=bool)
    for word, row in LINES:
        a, top, _ = render_line(word, f, CAP * SS)
        if a.shape[1] > MAX_WIDTH * SS:    # too wide: squeeze it sideways
            img = Image.fromarray((a * 255).astype(np.uint8), "L")
            img = img.resize((MAX_WIDTH * SS, a.shape[0]), Image.BICUBIC)
            a = np.asarray(img, dtype=np.float64) / 255.0
        h, w = a.shape
        y0 = row * SS - top
        x0 = (320 * SS - w) // 2
        ys, ye = max(0, y0), min(200 * SS, y0 + h)
        shape[ys:ye, x0:x0 + w] |= a[ys - y0:ye - y0] >= 0.5
    return shape


def erosion_depth(m, limit):
    """How many erosions each pixel survives, alternating square and cross steps
    so the fronts move in near-circles."""
    depth = np.zeros(m.shape)
    cur = m.copy()
    for i in range(limit):
        nxt = cur & artlib.shift(cur, 1, 0) & artlib.shift(cur, -1, 0) \
            & artlib.shift(cur, 0, 1) & artlib.shift(cur, 0, -1)
        if i % 2:
            nxt &= artlib.shift(cur, 1, 1) & artlib.shift(cur, -1, -1) \
                & artlib.shift(cur, 1, -1) & artlib.shift(cur, -1, 1)
        depth += cur
        cur = nxt
    return depth


def downsample(a):
    h, w = a.shape
    return a.reshape(h // SS, SS, w // SS, SS).mean(axis=(1, 3))


def ramp():
    return artlib.lerp_ramp(CHROME, RAMP1 - RAMP0 + 1)


def logo_picture():
    hi = letter_shape()
    limit = int(BEVEL * SS)
    depth = erosion_depth(hi, limit) / limit                    # 0..1 from edge inwards
    height = np.sqrt(1.0 - (1.0 - np.clip(depth, 0, 1)) ** 2)   # rounded profile
    height = artlib.blur(height, 2) * BEVEL * SS
    gy, gx = np.gradient(height)
    norm = np.sqrt(gx * gx + gy * gy + 1.0)
    nx, ny = -gx / norm, -gy / norm           # ny > 0: the surface faces down
    rows = np.arange(200 * SS)[:, None] / SS
    base = np.zeros_like(height)
    for _, row in LINES:
        inline = (rows >= row - 10) & (rows < row + CAP + 12)
        t = (rows - row) / CAP                                 # 0 at cap top, 1 at baseline
        base = np.where(inline, 0.14 + 0.78 * t, base)
    coord = base + 0.55 * ny - 0.18 * nx
    # Soften the field a little so the horizon runs as a clean line over the bevels.
    coord = np.clip(artlib.blur(np.where(hi, coord, base), 3), 0.0, 1.0)

    cover = downsample(hi.astype(np.float64))
    csum = downsample(np.where(hi, coord, 0.0))
    inside = cover >= 0.5
    c = np.where(inside, csum / np.maximum(cover, 1e-9), 0.0)
    pic = np.zeros((200, 320), dtype=np.uint8)
    chrome = (RAMP0 + np.round(c * (RAMP1 - RAMP0))).astype(np.uint8)

    outline = artlib.dilate(inside, 2) & ~inside
    shadow_shape = artlib.shift(inside | outline, 5, 6)
    pic[shadow_shape] = SHADOW
    pic[artlib.shift(inside | outline, 6, 7) & shadow_shape] = SHADOW_DEEP
    pic[outline] = OUTLINE
    pic[inside] = chrome[inside]
    return pic


def palette():
    pal = make_font.palette()
    pal[13:21] = DARKS
    pal[RAMP0:RAMP1 + 1] = ramp()
    return pal


def build():
    pic = logo_picture()
    pal = artlib.palette_bytes(palette())
    block = pic.tobytes() + pal
    assert len(block) == 64768
    return {"LogoBlock.bin": block}, {"logo.png": artlib.preview(pic, pal),
                                      "logo_x3.png": artlib.preview(pic, pal, 3)}


if __name__ == "__main__":
    import make_all
    make_all.main(["logo"] + sys.argv[1:])

#!/usr/bin/python3
"""TextureBlock: the rotozoom's texture and palette.

A band of bevelled steel tiles with a gold medallion in the middle, a keyhole
cut through it. The checker reads as a pattern when the texture is zoomed thirty
times out, and the medallion is big enough to stay a shape through the whole
zoom; close up (four times magnified) every surface is a smooth lit slope, not
a flat fill, so the nearest-texel steps do not show as hard edges.

The tiles are 32 texels wide, so eight of them make the 256-texel row and the
band wraps from right to left without a seam. The art fills rows 0..193; rows
below stay black, which the rotozoom shows as gaps between the bands.

Everything is drawn as a height field lit from the upper left; each material
(dark tile, light tile, gold) has its own ramp of lit shades in the palette.
"""
import math
import sys

import numpy as np
from PIL import Image

import artlib

TW, ART_ROWS, ROWS = 256, 194, 251
TILE = 32
TILE_TOP = 1                      # tiles fill rows 1..192
CX, CY = 127.5, 96.5              # medallion centre (between texels)
R_OUT, R_RING, R_FACE = 90.0, 78.0, 66.0
LIGHT = np.array([-0.55, -0.65, 0.52])
LIGHT = LIGHT / np.linalg.norm(LIGHT)

DARK_TILE = list(range(1, 9))     # shades, darkest first
LIGHT_TILE = list(range(9, 17))
GOLD = list(range(17, 32))
RAMPS = {
    "dark": [(0.0, (2, 3, 8)), (0.55, (8, 12, 24)), (1.0, (26, 32, 46))],
    "light": [(0.0, (6, 10, 22)), (0.55, (20, 30, 48)), (1.0, (46, 52, 60))],
    "gold": [(0.0, (14, 6, 2)), (0.35, (38, 22, 6)), (0.7, (56, 42, 16)), (1.0, (60, 60, 48))],
}


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def fields():
    y, x = np.mgrid[0:ART_ROWS, 0:TW].astype(np.float64)
    # Tiles: a pillow per 32 x 32 square, its bevel 5 texels wide.
    tx = np.mod(x, TILE) + 0.5
    ty = y - TILE_TOP + 0.5
    edge = np.minimum(np.minimum(tx, TILE - tx), np.minimum(np.mod(ty, TILE), TILE - np.mod(ty, TILE)))
    tile_h = 5.0 * smoothstep(0.0, 5.0, edge)
    in_tiles = (y >= TILE_TOP) & (y < TILE_TOP + 6 * TILE)
    checker = ((np.floor(x / TILE) + np.floor((y - TILE_TOP) / TILE)) % 2).astype(int)

    # Medallion: a raised ring around a sunken face, a keyhole through the face.
    r = np.hypot(x + 0.5 - CX - 0.5, y + 0.5 - CY - 0.5)
    ring = np.sqrt(np.clip(1.0 - ((r - (R_OUT + R_RING) / 2) / ((R_OUT - R_RING) / 2)) ** 2, 0, 1))
    ring_h = 8.0 + 12.0 * ring
    face_h = 8.0 + 6.0 * smoothstep(R_FACE + 4, R_RING, r)       # slopes up into the ring
    med = r < R_OUT
    med_h = np.where(r < (R_OUT + R_RING) / 2, np.maximum(face_h, np.where(r > R_RING, ring_h, 0)), ring_h)
    # A rim drop outside the ring so it stands off the tiles.
    med_h = np.where(r > R_OUT - 2.5, med_h * smoothstep(R_OUT, R_OUT - 2.5, r) + 8.0 * (1 - smoothstep(R_OUT, R_OUT - 2.5, r)), med_h)

    # Keyhole: a round head and a tapering slot below it.
    kx, ky = x + 0.5 - CX - 0.5, y + 0.5 - CY - 0.5
    head = np.hypot(kx, ky + 14) - 17.0
    slot_half = 6.0 + (ky + 2) * 0.22
    slot = np.maximum(np.abs(kx) - slot_half, np.maximum(-(ky + 2), ky - 40))
    hole_d = np.minimum(head, slot)               # < 0 inside the hole
    face_h = np.where(r < R_FACE + 4, face_h - 5.0 * (1 - smoothstep(0.0, 4.0, hole_d)), face_h)
    med_h = np.where(r < R_FACE + 4, face_h, med_h)
    hole = hole_d < 0

    height = np.where(med, med_h, np.where(in_tiles, tile_h, 0.0))
    return height, med, hole, in_tiles, checker


def shade(height, med):
    # Smooth each surface on its own, so no slope is invented across the medallion's edge.
    h = np.where(med, artlib.blur(np.where(med, height, 8.0), 1), artlib.blur(np.where(med, 5.0, height), 1))
    gy, gx = np.gradient(h)
    n = np.stack([-gx, -gy, np.ones_like(gx)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    lit = np.clip(n @ LIGHT, 0.0, 1.0)
    flat = LIGHT[2]
    # Flat faces sit at about 60 % of a ramp, slopes toward the light above.
    return np.clip(0.6 * lit / flat, 0.0, 1.0)


def texture():
    height, med, hole, in_tiles, checker = fields()
    s = shade(height, med)
    # The medallion throws a shadow down and to the right over the tiles.
    y, x = np.mgrid[0:ART_ROWS, 0:TW].astype(np.float64)
    rs = np.hypot(x - CX - 6, y - CY - 7)
    s = np.where(~med & (rs < R_OUT), s * (0.35 + 0.65 * smoothstep(R_OUT - 6, R_OUT, rs)), s)
    tex = np.zeros((ROWS, TW), dtype=np.uint8)
    art = np.zeros((ART_ROWS, TW), dtype=np.uint8)

    def put(where, ramp):
        idx = np.array(ramp)[np.clip(np.round(s * (len(ramp) - 1)).astype(int), 0, len(ramp) - 1)]
        art[where] = idx[where]

    put(in_tiles & (checker == 0) & ~med, DARK_TILE)
    put(in_tiles & (checker == 1) & ~med, LIGHT_TILE)
    put(med & ~hole, GOLD)
    tex[:ART_ROWS] = art
    return tex


def palette():
    pal = [(0, 0, 0)] * 256
    for name, idx in (("dark", DARK_TILE), ("light", LIGHT_TILE), ("gold", GOLD)):
        for i, c in zip(idx, artlib.lerp_ramp(RAMPS[name], len(idx))):
            pal[i] = c
    return pal


def build():
    tex = texture()
    pal = artlib.palette_bytes(palette())
    block = tex.tobytes() + pal
    assert len(block) == 65024
    # How the rotozoom sees it: the grid wraps at 256 both ways, rows 251..255 black.
    grid = np.zeros((256, 256), dtype=np.uint8)
    grid[:ROWS] = tex
    tiled = np.tile(grid, (2, 2))
    return {"TextureBlock.bin": block}, {"texture.png": artlib.preview(tex[:ART_ROWS], pal, 2),
                                         "texture_tiled.png": artlib.preview(tiled, pal),
                                         "rotozoom_views.png": views(grid, pal)}


def views(grid, pal):
    """Four screens as the rotozoom might show them, far to near (texels per pixel
    30, 6, 1 and 60/256), point-sampled like the scene itself."""
    out = Image.new("RGB", (640, 400))
    y, x = np.mgrid[0:200, 0:320].astype(np.float64)
    x, y = x - 160, y - 100
    for i, (step, turn) in enumerate([(30.0, 0.5), (6.0, 0.3), (1.0, 0.7), (60 / 256, 0.4)]):
        u = (x * math.cos(turn) - y * math.sin(turn)) * step + CX
        v = (x * math.sin(turn) + y * math.cos(turn)) * step + CY
        img = grid[np.floor(v).astype(int) % 256, np.floor(u).astype(int) % 256]
        out.paste(artlib.preview(img, pal), ((i % 2) * 320, (i // 2) * 200))
    return out


if __name__ == "__main__":
    import make_all
    make_all.main(["texture"] + sys.argv[1:])

#!/usr/bin/python3
"""WaveBlock: the plasma's ring layer and its palette.

The rings are centred between pixels (158, 99) and (159, 100). The value at
distance d is 1 + triangle(round(d)) with a 28-pixel period: 1 at the centre,
15 at 14 pixels out, 1 again at 28. Rounding is half-up, though no pixel ever
lies exactly half-way (a sum of two squared half-integers never ends in .25).
This phase is the one that puts the plasma's top-left pixel at 17 on its first
frame (offsets 48075 + 24107: 15 + 2) and at 6 on its last (2024 + 33299: 5 + 1).
"""
import math
import sys

import numpy as np

import artlib

CX, CY = 158.5, 99.5
PERIOD = 28


def ring_value(x, y):
    n = int(math.floor(math.hypot(x - CX, y - CY) + 0.5)) % PERIOD
    return 1 + (n if n <= PERIOD // 2 else PERIOD - n)


def plasma_palette():
    pal = [(0, 0, 0)] * 256
    for i in range(1, 17):
        pal[i] = (64 - 2 * i, 0, 2 * i)
    for i in range(17, 33):
        pal[i] = (2 * i - 2, 0, 66 - 2 * i)
    for i in range(127, 167):
        pal[i] = (i - 126,) * 3
    return artlib.palette_bytes(pal)


def build():
    layer = bytes(ring_value(x, y) for y in range(artlib.H) for x in range(artlib.W))
    palette = plasma_palette()
    block = layer + b"\0" + palette + bytes(15)
    assert len(block) == 64784
    # Two ring layers summed, as the plasma shows them without the mask.
    a = np.frombuffer(layer, dtype=np.uint8).reshape(200, 320).astype(np.int32)
    both = (a + np.roll(a, (37, 61), axis=(0, 1))).astype(np.uint8)
    return {"WaveBlock.bin": block}, {"wave.png": artlib.preview(a, palette),
                                      "wave_sum.png": artlib.preview(both, palette)}


if __name__ == "__main__":
    import make_all
    make_all.main(["wave"] + sys.argv[1:])

#!/usr/bin/python3
"""MaskBlock: the lettering that the plasma shows in grey.

Inside the letters the plasma adds 128, which moves its colours onto the grey
ramp of the plasma palette; so the mask only needs a clean, hard-edged shape.
It is drawn large in condensed bold, squeezed sideways to fill the band, and
thresholded at half coverage so no stray pixel survives along the curves.
"""
import sys

import numpy as np

import artlib
import make_wave

WORD = "LATCHWORK"
TOP, BOTTOM = 66, 126      # inside the band of rows 65..127 the plasma expects
LEFT, RIGHT = 4, 312       # inside columns 1..315
SUPER = 8


def build():
    width, height = RIGHT - LEFT + 1, BOTTOM - TOP + 1
    cov = artlib.glyph_coverage(WORD, artlib.DEJAVU + "DejaVuSansCondensed-Bold.ttf", height * SUPER)
    # Fit the height; the width follows unless it overflows the band.
    w = min(width, int(round(cov.shape[1] * height / cov.shape[0])))
    small = artlib.resample(cov, w, height)
    shape = np.zeros((200, 320), dtype=bool)
    x0 = LEFT + (width - w) // 2
    shape[TOP:TOP + height, x0:x0 + w] = small >= 0.5
    mask = np.where(shape, 128, 0).astype(np.uint8)
    block = mask.tobytes() + bytes(16)
    assert len(block) == 64016

    wave, _ = make_wave.build()
    w8 = np.frombuffer(wave["WaveBlock.bin"][:64000], dtype=np.uint8).reshape(200, 320)
    pal = wave["WaveBlock.bin"][64001:64769]
    frame = (w8.astype(np.int32) + np.roll(w8, (37, 61), axis=(0, 1)) + mask).astype(np.uint8)
    grey = np.array([[0, 0, 0], [60, 60, 60]], dtype=np.uint8).tobytes() + bytes(762)
    return {"MaskBlock.bin": block}, {"mask.png": artlib.preview(shape.astype(np.uint8), grey),
                                      "plasma_frame.png": artlib.preview(frame, pal)}


if __name__ == "__main__":
    import make_all
    make_all.main(["mask"] + sys.argv[1:])

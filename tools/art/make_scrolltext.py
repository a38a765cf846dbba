#!/usr/bin/python3
"""ScrollText: the scroller's message, from scrolltext.txt.

The sections of the source are joined by runs of blanks, so the screen clears
between them; the runs are widened evenly until the text is exactly 1513
characters, and a row of dots closes it. The end byte 1Ah and twelve zero bytes
follow, as the scroller reads one byte past the end.
"""
import os
import sys

LENGTH = 1513
ALPHABET = set(" !(),-.:?" + "01234567" + "9" + "ABCDEFGHIJKLMNOPQRSTUVWXYZ")
CLOSING = " ." * 10
GAP_MIN, GAP_MAX = 5, 35
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scrolltext.txt")


def sections():
    with open(SOURCE, encoding="ascii") as f:
        lines = [ln.rstrip("\n") for ln in f if not ln.startswith("#")]
    out, cur = [], []
    for ln in lines + [""]:
        if ln.strip():
            cur.append(ln.strip())
        elif cur:
            out.append(" ".join(cur))
            cur = []
    return out


def text():
    parts = sections()
    gaps = len(parts) - 1
    body = sum(len(p) for p in parts) + len(CLOSING)
    spare = LENGTH - body
    if not GAP_MIN * gaps <= spare <= GAP_MAX * gaps:
        raise SystemExit("scroll text is %d characters of prose; the gaps cannot make it %d"
                         % (body, LENGTH))
    widths = [spare // gaps + (1 if i < spare % gaps else 0) for i in range(gaps)]
    s = parts[0]
    for w, p in zip(widths, parts[1:]):
        s += " " * w + p
    s += CLOSING
    bad = set(s) - ALPHABET
    if bad or set(s) != ALPHABET:
        raise SystemExit("scroll text characters off: extra %r, missing %r"
                         % (sorted(bad), sorted(ALPHABET - set(s))))
    assert len(s) == LENGTH
    return s


def build():
    s = text()
    block = s.encode("ascii") + b"\x1a" + bytes(12)
    assert len(block) == 1526
    return {"ScrollText.bin": block}, {"scroller_scene.png": scene(s)}


def scene(s):
    """The scroller as it looks mid-scroll: the first characters in the band, the
    logo below, stretched to a 4:3 screen."""
    import numpy as np
    from PIL import Image
    import artlib
    import make_font
    import make_logo
    logo_blocks, _ = make_logo.build()
    logo = np.frombuffer(logo_blocks["LogoBlock.bin"][:64000], dtype=np.uint8).reshape(200, 320)
    font = make_font.font_picture()
    band = np.zeros((32, 11 * 32), dtype=np.uint8)
    for i, ch in enumerate(s[:11]):
        for k, row in enumerate(make_font.GRID):
            if ch in row:
                j = row.index(ch)
                band[:, 32 * i:32 * i + 32] = font[32 * k:32 * k + 32, 32 * j:32 * j + 32]
    screen = np.zeros((200, 320), dtype=np.uint8)
    screen[:31] = band[:31, 12:332]
    screen[31:] = logo[:169]
    img = artlib.preview(screen, logo_blocks["LogoBlock.bin"][64000:])
    return img.resize((640, 480), Image.NEAREST)


if __name__ == "__main__":
    import make_all
    make_all.main(["scrolltext"] + sys.argv[1:])

#!/usr/bin/python3
"""The video BIOS's character generator: 256 glyphs of 8 x 16 dots in code page 437.

  make_vga_font.py            write src/pc/vga/data/Cp437Font8x16.bin and docs/vga_font.png
  make_vga_font.py --check    regenerate in memory and compare with the committed files

The glyphs come from Terminus Bold 16 (Debian package xfonts-terminus, SIL Open
Font License 1.1), read from its PCF file by the small reader below and placed
by code page 437's own table of characters. The block holds 16 bytes a glyph,
one a scan line, the leftmost dot in bit 7: the layout the BIOS copies into
plane 2, 32 bytes apart.
"""
import gzip
import io
import os
import struct
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
BLOCK = os.path.join(ROOT, "src", "pc", "vga", "data", "Cp437Font8x16.bin")
PREVIEW = os.path.join(ROOT, "docs", "vga_font.png")
SOURCE = "/usr/share/fonts/X11/misc/ter-u16b_unicode.pcf.gz"

WIDTH, HEIGHT = 8, 16

# Codes 01h-1Fh and 7Fh show pictures, not control characters; 00h is blank. The
# rest is what Python's own cp437 codec says.
LOW_PICTURES = [
    0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC,
    0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]


def code_point(code):
    if code == 0:
        return 0x20
    if code < 0x20:
        return LOW_PICTURES[code - 1]
    if code == 0x7F:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


# PCF, the X server's compiled bitmap fonts: a table of contents, then tables
# each with its own format word (byte and bit order, row padding).
PCF_METRICS, PCF_BITMAPS, PCF_BDF_ENCODINGS, PCF_BDF_ACCELERATORS = 4, 8, 32, 256
PCF_COMPRESSED_METRICS = 0x100


class Pcf:
    def __init__(self, data):
        if data[:4] != b"\x01fcp":
            raise ValueError("not a PCF font")
        (count,) = struct.unpack_from("<i", data, 4)
        self.data = data
        self.tables = {}
        for i in range(count):
            kind, fmt, size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
            self.tables[kind] = (fmt, offset)

    def _table(self, kind):
        fmt, offset = self.tables[kind]
        (own,) = struct.unpack_from("<i", self.data, offset)
        endian = ">" if own & 4 else "<"
        return own, endian, offset + 4

    def metrics(self):
        fmt, e, at = self._table(PCF_METRICS)
        out = []
        if fmt & PCF_COMPRESSED_METRICS:
            (n,) = struct.unpack_from(e + "h", self.data, at)
            for i in range(n):
                lb, rb, w, asc, desc = (b - 0x80 for b in self.data[at + 2 + 5 * i:at + 7 + 5 * i])
                out.append((lb, rb, asc, desc))
        else:
            (n,) = struct.unpack_from(e + "i", self.data, at)
            for i in range(n):
                lb, rb, w, asc, desc, _ = struct.unpack_from(e + "hhhhhH", self.data, at + 4 + 12 * i)
                out.append((lb, rb, asc, desc))
        return out

    def font_ascent(self):
        fmt, e, at = self._table(PCF_BDF_ACCELERATORS)
        ascent, descent = struct.unpack_from(e + "ii", self.data, at + 8)
        return ascent, descent

    def bitmaps(self):
        fmt, e, at = self._table(PCF_BITMAPS)
        (n,) = struct.unpack_from(e + "i", self.data, at)
        offsets = struct.unpack_from(e + "%di" % n, self.data, at + 4)
        start = at + 4 + 4 * n + 16
        pad = 1 << (fmt & 3)
        msb_bits = bool(fmt & 8)
        unit = 1 << ((fmt >> 4) & 3)
        swap = unit > 1 and bool(fmt & 4) != msb_bits
        return [(start + o) for o in offsets], pad, msb_bits, unit, swap

    def glyph_index(self):
        fmt, e, at = self._table(PCF_BDF_ENCODINGS)
        min2, max2, min1, max1, default = struct.unpack_from(e + "hhhhh", self.data, at)
        per_row = max2 - min2 + 1
        count = per_row * (max1 - min1 + 1)
        indices = struct.unpack_from(e + "%dH" % count, self.data, at + 10)

        def lookup(cp):
            b1, b2 = cp >> 8, cp & 0xFF
            if not (min1 <= b1 <= max1 and min2 <= b2 <= max2):
                return None
            i = indices[(b1 - min1) * per_row + (b2 - min2)]
            return None if i == 0xFFFF else i
        return lookup


def glyph_rows(pcf, cp):
    """The character's 16 scan lines in the 8 x 16 cell, bit 7 the leftmost dot."""
    index = pcf.glyph_index()(cp)
    if index is None:
        raise KeyError("the font has no U+%04X" % cp)
    lb, rb, asc, desc = pcf.metrics()[index]
    starts, pad, msb_bits, unit, swap = pcf.bitmaps()
    font_ascent, font_descent = pcf.font_ascent()
    if font_ascent + font_descent != HEIGHT:
        raise ValueError("not a 16-line font")
    width = rb - lb
    row_bytes = (width + 7) // 8
    stride = (row_bytes + pad - 1) // pad * pad
    rows = [0] * HEIGHT
    for y in range(asc + desc):
        raw = bytearray(pcf.data[starts[index] + y * stride:starts[index] + (y + 1) * stride])
        if swap:
            for u in range(0, len(raw), unit):
                raw[u:u + unit] = raw[u:u + unit][::-1]
        for x in range(width):
            byte = raw[x // 8]
            bit = (byte >> (7 - x % 8)) & 1 if msb_bits else (byte >> (x % 8)) & 1
            column = lb + x
            line = font_ascent - asc + y
            if bit and 0 <= column < WIDTH and 0 <= line < HEIGHT:
                rows[line] |= 0x80 >> column
    return rows


def preview(block):
    """The 256 glyphs in 16 rows of 16, each cell 9 dots wide as the display shows it."""
    img = Image.new("L", (16 * 9, 16 * HEIGHT), 0)
    px = img.load()
    for code in range(256):
        for y in range(HEIGHT):
            row = block[code * HEIGHT + y]
            for x in range(8):
                if row & (0x80 >> x):
                    px[(code % 16) * 9 + x, (code // 16) * HEIGHT + y] = 170
    return img.resize((img.width * 2, img.height * 2), Image.NEAREST)


def build():
    with gzip.open(SOURCE, "rb") as f:
        pcf = Pcf(f.read())
    block = bytearray()
    for code in range(256):
        block += bytes(glyph_rows(pcf, code_point(code)))
    return bytes(block), preview(block)


def main(argv):
    check = "--check" in argv
    block, img = build()
    if check:
        failures = []
        with open(BLOCK, "rb") as f:
            if f.read() != block:
                failures.append(BLOCK)
        with Image.open(PREVIEW) as old:
            if old.mode != img.mode or old.size != img.size or old.tobytes() != img.tobytes():
                failures.append(PREVIEW)
        if failures:
            print("differs from the committed file:\n  " + "\n  ".join(failures))
            sys.exit(1)
        print("checked vga font")
        return
    os.makedirs(os.path.dirname(BLOCK), exist_ok=True)
    with open(BLOCK, "wb") as f:
        f.write(block)
    buf = io.BytesIO()
    img.save(buf, "PNG", optimize=False)
    with open(PREVIEW, "wb") as f:
        f.write(buf.getvalue())
    print("made vga font")


if __name__ == "__main__":
    main(sys.argv[1:])

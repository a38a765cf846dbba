"""Shared helpers for the art generators: fonts, masks, palettes and previews.

Every generator returns its block as bytes plus preview images; nothing here
depends on time, randomness or the machine beyond the Debian packages used.
"""
import numpy as np
from PIL import Image, ImageDraw, ImageFont

W, H = 320, 200
DEJAVU = "/usr/share/fonts/truetype/dejavu/"
SANS_BOLD = DEJAVU + "DejaVuSans-Bold.ttf"


def font(path, size):
    return ImageFont.truetype(path, size)


def glyph_coverage(text, path, size):
    """Renders text in white on black and returns coverage 0..1, cropped to its ink."""
    f = font(path, size)
    left, top, right, bottom = f.getbbox(text)
    img = Image.new("L", (right - left + 8, bottom - top + 8), 0)
    ImageDraw.Draw(img).text((4 - left, 4 - top), text, font=f, fill=255)
    a = np.asarray(img, dtype=np.float64) / 255.0
    ys, xs = np.nonzero(a > 0)
    return a[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def resample(a, width, height):
    """Box-filters a coverage map down to width x height (area averaging)."""
    img = Image.fromarray(np.clip(a * 255.0 + 0.5, 0, 255).astype(np.uint8), "L")
    img = img.resize((width, height), Image.BOX)
    return np.asarray(img, dtype=np.float64) / 255.0


def shift(m, dx, dy):
    """Moves a 2-D array by (dx, dy), filling with zeros (no wrap)."""
    out = np.zeros_like(m)
    h, w = m.shape
    ys, yd = (slice(0, h - dy), slice(dy, h)) if dy >= 0 else (slice(-dy, h), slice(0, h + dy))
    xs, xd = (slice(0, w - dx), slice(dx, w)) if dx >= 0 else (slice(-dx, w), slice(0, w + dx))
    out[yd, xd] = m[ys, xs]
    return out


def dilate(m, r=1, square=False):
    out = m.copy()
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            if square or dx * dx + dy * dy <= r * r:
                out |= shift(m, dx, dy)
    return out


def blur(a, passes=1):
    """3x3 binomial blur, edges clamped."""
    for _ in range(passes):
        p = np.pad(a, 1, mode="edge")
        a = (p[:-2, :] + 2 * p[1:-1, :] + p[2:, :])[:, 1:-1] / 4.0
        p = np.pad(a, 1, mode="edge")
        a = (p[:, :-2] + 2 * p[:, 1:-1] + p[:, 2:])[1:-1, :] / 4.0
    return a


def lerp_ramp(stops, n):
    """n colours along a piecewise linear ramp; stops are (position 0..1, (r, g, b) 0..63)."""
    out = []
    for i in range(n):
        t = i / (n - 1) if n > 1 else 0.0
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if p0 <= t <= p1:
                u = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                out.append(tuple(int(round(a + (b - a) * u)) for a, b in zip(c0, c1)))
                break
    return out


def palette_bytes(entries):
    """entries: 256 (r, g, b) tuples, 0..63 each."""
    assert len(entries) == 256
    flat = [c for e in entries for c in e]
    assert all(0 <= c <= 63 for c in flat)
    return bytes(flat)


def preview(indices, palette, scale=1):
    """The picture as the DAC shows it: 6-bit components widened to 8 bits."""
    pal = np.frombuffer(palette, dtype=np.uint8).reshape(256, 3).astype(np.uint16)
    wide = ((pal << 2) | (pal >> 4)).astype(np.uint8)
    rgb = wide[np.asarray(indices, dtype=np.uint8)]
    img = Image.fromarray(rgb, "RGB")
    if scale != 1:
        img = img.resize((img.width * scale, img.height * scale), Image.NEAREST)
    return img

#!/usr/bin/python3
"""Regenerates the intro's art blocks and their previews.

  make_all.py              write every block to src/assets/data/, previews to docs/art/
  make_all.py --check      regenerate in memory and compare with the committed files
  make_all.py logo font    only the named generators (with or without --check)

The check compares block bytes exactly and previews by their decoded pixels, so a
different zlib cannot make it fail while a changed picture always does.
"""
import importlib
import io
import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "src", "assets", "data")
DOCS = os.path.join(ROOT, "docs", "art")
GENERATORS = ["wave", "mask", "font", "logo", "texture", "scrolltext"]


def same_pixels(path, img):
    if not os.path.exists(path):
        return False
    with Image.open(path) as old:
        return old.mode == img.mode and old.size == img.size and old.tobytes() == img.tobytes()


def main(argv):
    check = "--check" in argv
    names = [a for a in argv if not a.startswith("--")] or GENERATORS
    sys.path.insert(0, HERE)
    failures = []
    for name in names:
        blocks, previews = importlib.import_module("make_" + name).build()
        for fname, data in blocks.items():
            path = os.path.join(DATA, fname)
            if check:
                with open(path, "rb") as f:
                    if f.read() != data:
                        failures.append(path)
            else:
                with open(path, "wb") as f:
                    f.write(data)
        for fname, img in previews.items():
            path = os.path.join(DOCS, fname)
            if check:
                if not same_pixels(path, img):
                    failures.append(path)
            else:
                os.makedirs(DOCS, exist_ok=True)
                buf = io.BytesIO()
                img.save(buf, "PNG", optimize=False)
                with open(path, "wb") as f:
                    f.write(buf.getvalue())
        print(("checked " if check else "made ") + name)
    if failures:
        print("differs from the committed file:\n  " + "\n  ".join(failures))
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])

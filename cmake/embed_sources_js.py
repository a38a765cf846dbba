#!/usr/bin/env python3
"""Puts the intro's own source files into the page's script, for the beam view to quote the lines
its marks came from: once, gzipped, for both WebAssembly files, which the page unpacks at load.
   embed_sources_js.py SOURCE_DIR OUT FILE...   (FILE from the top of the tree)
The file is written only when its text changes."""
import base64
import gzip
import json
import os
import sys


def main():
    source_dir, out, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    texts = {}
    for name in files:
        with open(os.path.join(source_dir, name), encoding='utf-8') as f:
            texts[name] = f.read()
    # mtime 0: the same sources make the same script, byte for byte.
    packed = gzip.compress(json.dumps(texts, sort_keys=True).encode('utf-8'), 9, mtime=0)
    text = ('// Made at build time by cmake/embed_sources_js.py from the intro\'s sources.\n'
            "Module['introSourcesPacked'] = '" + base64.b64encode(packed).decode('ascii') +
            "';\n")
    try:
        with open(out, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)


main()

#!/usr/bin/env python3
"""Writes the UTF-8 form of a Kamenický text: bench/to_utf8.py IN OUT (the letters of
gen_tex.py's table; every other byte as it stands)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_tex import KAMENICKY  # noqa: E402

back = {v: k.encode() for k, v in KAMENICKY.items()}
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(b"".join(back.get(b, bytes([b])) for b in data))

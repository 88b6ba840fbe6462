#!/usr/bin/env python3
"""Writes an index file as pdflatex writes it for a UTF-8 book: ENTRIES lines of
\\indexentry{...}{PAGE} with Czech words, some of two or three levels, some with
a sort part, an encapsulator or accent macros.

usage: gen_idx.py ENTRIES OUT [SEED]
"""
import random
import sys

LETTERS = "aábcčdďeéěfghiíjklmnňoópqrřsštťuúůvwxyýzž"
MACROS = {"č": "\\v c", "ř": "\\v r", "š": "\\v s", "ž": "\\v z", "á": "\\'a", "í": "\\IeC {\\'\\i }"}


def word(rng):
    text = "".join(rng.choice(LETTERS) for _ in range(rng.randint(3, 12)))
    if rng.random() < 0.2:
        text = text[0].upper() + text[1:]
    if rng.random() < 0.1:
        text = text[:2] + "ch" + text[2:]
    return text


def level(rng):
    text = word(rng)
    roll = rng.random()
    if roll < 0.05:
        return text + "@\\emph{" + text + "}"
    if roll < 0.15:
        return "".join(MACROS.get(c, c) for c in text)
    return text


def main():
    entries = int(sys.argv[1])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        for _ in range(entries):
            levels = [level(rng) for _ in range(rng.choice((1, 1, 1, 2, 2, 3)))]
            encap = rng.choice(("", "", "", "", "|textbf", "|hyperpage", "|(", "|)"))
            out.write("\\indexentry{%s%s}{%d}\n" % ("!".join(levels), encap, rng.randint(1, 900)))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Write an LW word list for benchmarking `zorven m`.

The words are picked, deterministically, from the vocabulary of a TeX file: the
file is read back with the same word rules as zorven (a word is a maximal run of
letters; comments from % to the end of the line and control sequences are
skipped).  Instead of a file the generator parameters of gen_tex.py may be
given; the text is then generated in memory.

Only lower-case words of three letters or more are taken, and the very
commonest of them are left out, as an author would; a quarter of the list
comes from the frequent words, the rest from the whole vocabulary, so that the
marks are spread over the text.  About a fifth of the words get an index form.

With --phrases N the list also holds N phrases (keys of two words joined by a tie,
read under -l), picked in the same way from the pairs of words that the text
writes with one blank between them, of words that could be index terms
themselves (none of the commonest words).

Usage:  gen_lw.py --lang cs [--count 2000] [--phrases 0] [--seed 1]
                  (--tex FILE | --size MB [--text-seed N]) OUTPUT
"""

import argparse
import collections
import random
import re
import sys

import gen_tex

HEADER = b"% List of words for ZORVEN"
TRAILER = b"% End of the list"

SKIP_COMMONEST = 50       # ranks left out of the list
FREQUENT_RANKS = 3000     # ranks counted as "frequent"


def letter_class(lang):
    letters = gen_tex.LETTERS_CS if lang == "cs" else gen_tex.LETTERS_EN
    return b"[" + b"".join(re.escape(bytes([b])) for b in sorted(letters)) + b"]"


def tokenizer(lang):
    """A regex whose group 1 is a word of running text; other matches are skipped."""
    letter = letter_class(lang)
    return re.compile(rb"%[^\n]*|\\(?:" + letter + rb"+|.)|(" + letter + rb"+)", re.S)


def count_words(chunks, lang):
    """Frequencies of the words of running text in the byte chunks of one file, and
    of the pairs of them (joined by a tie) that stand one blank apart."""
    data = b"".join(chunks).replace(b"\r", b"")
    counts = collections.Counter()
    pairs = collections.Counter()
    previous = None
    for m in tokenizer(lang).finditer(data):
        word = m.group(1)
        if not word:
            previous = None
            continue
        counts[word] += 1
        if previous is not None and data[previous.end():m.start()] == b" ":
            pairs[previous.group(1) + b"~" + word] += 1
        previous = m
    return counts, pairs


CAPITALS = {
    0xA0: 0x8F, 0x87: 0x80, 0x83: 0x85, 0x82: 0x90, 0x88: 0x89, 0xA1: 0x8B, 0xA4: 0xA5,
    0xA2: 0x95, 0xA9: 0x9E, 0xA8: 0x9B, 0x9F: 0x86, 0x96: 0xA6, 0xA3: 0x97, 0x91: 0x92,
}


def upper_first(word):
    first = word[0]
    if 0x61 <= first <= 0x7A:
        first -= 0x20
    else:
        first = CAPITALS.get(first, first)
    return bytes([first]) + word[1:]


def is_term(word):
    """Lower-case words of three letters or more."""
    return len(word) >= 3 and (0x61 <= word[0] <= 0x7A or word[0] in CAPITALS)


def pick(counts, count, seed, usable=is_term):
    """Choose `count` distinct words and their index forms (b"" for none)."""
    rng = random.Random(seed)
    terms = [w for w in counts if usable(w)]
    ranked = sorted(terms, key=lambda w: (-counts[w], w))[SKIP_COMMONEST:]
    if len(ranked) < count:
        sys.exit(f"gen_lw: the text has only {len(ranked)} usable words, {count} wanted")
    frequent = ranked[:FREQUENT_RANKS]
    chosen = set(rng.sample(frequent, min(count // 4, len(frequent))))
    rest = [w for w in ranked if w not in chosen]
    chosen.update(rng.sample(rest, count - len(chosen)))

    words = sorted(chosen)
    entries = []
    for w in words:
        r = rng.random()
        if r < 0.10:
            form = upper_first(w)                          # a proper name
        elif r < 0.20:
            form = rng.choice(words) + b"!" + w             # a subentry
        else:
            form = b""
        entries.append((w, form))
    return entries


def main(argv=None):
    parser = argparse.ArgumentParser(description="Write an LW list picked from a TeX text.")
    parser.add_argument("output", help="LW file to write")
    parser.add_argument("--lang", choices=["cs", "en"], default="cs")
    parser.add_argument("--count", type=int, default=2000, help="number of words (default 2000)")
    parser.add_argument("--phrases", type=int, default=0, help="number of phrases (default 0)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the choice (default 1)")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--tex", help="TeX file to take the words from")
    source.add_argument("--size", type=float, help="generate the text in memory: size in MB")
    parser.add_argument("--text-seed", type=int, default=1, help="seed of the generated text (default 1)")
    args = parser.parse_args(argv)

    if args.tex:
        with open(args.tex, "rb") as f:
            counts, pairs = count_words([f.read()], args.lang)
    else:
        counts, pairs = count_words(gen_tex.generate(args.lang, args.size, args.text_seed), args.lang)

    entries = pick(counts, args.count, args.seed)
    if args.phrases:
        commonest = set(sorted(counts, key=lambda w: (-counts[w], w))[:SKIP_COMMONEST])
        both_terms = lambda p: all(is_term(w) and w not in commonest for w in p.split(b"~"))
        entries += [(p, b"") for p, _ in pick(pairs, args.phrases, args.seed, both_terms)]
    with open(args.output, "wb") as out:
        out.write(HEADER + b"\n")
        for word, form in entries:
            out.write(word + b"   " + form + b"\n")
        out.write(TRAILER + b"\n")


if __name__ == "__main__":
    main()

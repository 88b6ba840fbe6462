#!/usr/bin/env python3
"""Generate a large, reproducible LaTeX book body for benchmarking zorven.

The text imitates a real book: chapters and sections, paragraphs of prose wrapped
at about 70 columns, inline commands (\\emph, \\textbf, \\cite, \\ref, \\footnote),
inline and display math, whole-line and end-of-line % comments, itemize and
enumerate lists, and an occasional \\index{...} already typed by the author.

Words come from a vocabulary built deterministically from syllables.  Czech words
use the accented letters of the Kamenicky (KEYBCS2) code page and the file is
written in that code page, byte for byte.  Each stem carries a set of
inflection-like endings, so a 20 MB book holds tens of thousands of distinct word
forms.  Word frequencies follow a Zipf-like law.

Usage:  gen_tex.py [--seed N] [--size MB] [--lang cs|en] OUTPUT
"""

import argparse
import itertools
import random
import sys

# ---------------------------------------------------------------------------
# Kamenicky code page: the accented letters the tool treats as Czech letters.

ZIPF = 1.1   # exponent of the frequency law

KAMENICKY = {
    "á": 0xA0, "č": 0x87, "ď": 0x83, "é": 0x82, "ě": 0x88, "í": 0xA1, "ň": 0xA4,
    "ó": 0xA2, "ř": 0xA9, "š": 0xA8, "ť": 0x9F, "ů": 0x96, "ú": 0xA3, "ý": 0x98,
    "ž": 0x91,
    "Á": 0x8F, "Č": 0x80, "Ď": 0x85, "É": 0x90, "Ě": 0x89, "Í": 0x8B, "Ň": 0xA5,
    "Ó": 0x95, "Ř": 0x9E, "Š": 0x9B, "Ť": 0x86, "Ů": 0xA6, "Ú": 0x97, "Ž": 0x92,
}

# The letter bytes of each language (used by gen_lw.py to read the text back).
LETTERS_EN = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
LETTERS_CS = LETTERS_EN | frozenset(KAMENICKY.values())


def encode(text, lang):
    """Encode a str in the code page of the language (ASCII or Kamenicky)."""
    if lang == "en":
        return text.encode("ascii")
    return bytes(KAMENICKY[c] if c in KAMENICKY else ord(c) for c in text)


def capitalised(word):
    """The word with its first letter upper-cased.

    The first letter is never y-acute: the code page has no capital for it among
    the letters the tool knows, and no generated word starts with it."""
    return word[0].upper() + word[1:]


# ---------------------------------------------------------------------------
# Vocabularies.  Both are plain str lists; the Czech one is encoded on output.

CS_FUNCTION_WORDS = (
    "a v se na je že to s z do o k i jako pro by ale po jsou jeho při od jak tak "
    "už který která které ve za jen byl byla bylo být má jsme není nebo jejich "
    "také než když však podle mezi pak tedy tento tato toto této tohoto kde proto "
    "ještě může jsem již bez před až u ani co aby více velmi všechny své svého"
).split()

CS_ONSETS = (
    ["b", "c", "č", "d", "ď", "f", "h", "ch", "j", "k", "l", "m", "n", "ň", "p",
     "r", "ř", "s", "š", "t", "ť", "v", "z", "ž"] * 3
    + ["br", "dr", "kr", "pr", "tr", "st", "sk", "sl", "sm", "sp", "zn", "vl",
       "hl", "kl", "pl", "str", "př", "tř", "kř", "čl", "šk", "zd", "hr", "dv",
       "sv", "tv", "kv", "mn", "ml", "sn", "zl", "vr", "žl", "čt", "šp", "sř"]
)
CS_VOWELS = ["a", "e", "i", "o", "u", "y"] * 4 + ["á", "é", "í", "ú", "ů", "ý", "ě", "ó"]
CS_CODAS = [""] * 10 + ["n", "l", "r", "s", "k", "t", "st", "m", "j", "š", "ž", "ch", "d", "v"]
# Endings by word class: nouns (two kinds), adjectives, verbs, adverbs.
CS_ENDINGS = [
    ["", "u", "y", "e", "em", "ů", "ům", "ech", "y", "ami", "ovi", "ové"],
    ["a", "y", "e", "ě", "u", "ou", "o", "ám", "ách", "ami", "ek", "ách"],
    ["ý", "á", "é", "ého", "ému", "ém", "ým", "ou", "í", "ých", "ými", "ější", "ějšího"],
    ["at", "ám", "áš", "á", "áme", "áte", "ají", "al", "ala", "ali", "ání", "ovat", "uje", "ují"],
    ["ě", "o", "y", "ně", "sky", "ost", "osti", "ostí", "ní", "ního", "ním"],
]

EN_FUNCTION_WORDS = (
    "the of and to a in is that for it as with be by on this are which from or an "
    "at not we can if these their has have was its one all but more such may also "
    "there when then each other into than only two any been most some our both "
    "where given so would must between over first under same however thus"
).split()

EN_ONSETS = (
    ["b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "r", "s", "t",
     "v", "w", "y", "z"] * 3
    + ["bl", "br", "ch", "cl", "cr", "dr", "fl", "fr", "gl", "gr", "pl", "pr",
       "sc", "sh", "sl", "sm", "sn", "sp", "st", "str", "th", "tr", "wh", "qu",
       "sw", "tw", "spr", "ph"]
)
EN_VOWELS = ["a", "e", "i", "o", "u"] * 5 + ["ai", "ea", "ee", "ou", "oo", "y", "ie", "oa"]
EN_CODAS = [""] * 8 + ["n", "r", "s", "t", "l", "nd", "nt", "st", "ck", "ng", "rt",
                       "ss", "ll", "m", "p", "x", "rn", "ld", "mp", "sk"]
EN_ENDINGS = [
    ["", "s", "er", "ers", "'s"],
    ["", "s", "ed", "ing", "er", "ers", "ment", "ments"],
    ["", "al", "ally", "ity", "ness", "ic", "ical", "ically"],
    ["", "s", "ed", "ing", "able", "ation", "ations", "ive", "ively"],
    ["", "ly", "est", "ness", "less", "ful", "ism", "ist", "ists"],
]


def make_vocabulary(lang, stems=6000, seed=1):
    """Return (forms, weights): word forms (str) and their Zipf-like weights.

    Function words come first, then the stems; shorter stems tend to come first,
    as in real language.  The word or stem of rank r has weight (r + 2)^-ZIPF, a
    Zipf-Mandelbrot law that keeps the commonest word near 5 % of the text.  The
    endings of a stem share its weight with a skew, so that the first endings of
    its class are the most common."""
    rng = random.Random(f"vocabulary-{lang}-{seed}")
    if lang == "cs":
        onsets, vowels, codas, endings, function = CS_ONSETS, CS_VOWELS, CS_CODAS, CS_ENDINGS, CS_FUNCTION_WORDS
    else:
        onsets, vowels, codas, endings, function = EN_ONSETS, EN_VOWELS, EN_CODAS, EN_ENDINGS, EN_FUNCTION_WORDS

    seen = set(function)
    stem_list = []
    while len(stem_list) < stems:
        syllables = rng.choices([1, 2, 3, 4], weights=[3, 6, 4, 1])[0]
        stem = "".join(rng.choice(onsets) + rng.choice(vowels) for _ in range(syllables))
        # Czech endings mostly begin with a vowel: the stem ends with a consonant.
        coda = rng.choice(codas)
        while lang == "cs" and not coda:
            coda = rng.choice(codas)
        stem += coda
        if stem not in seen:
            seen.add(stem)
            stem_list.append(stem)
    # Roughly shortest first, but not strictly: a noisy sort key.
    stem_list.sort(key=lambda s: len(s) + rng.random() * 4)

    forms, weights = [], []
    for rank, word in enumerate(function, start=1):
        forms.append(word)
        weights.append((rank + 2) ** -ZIPF)
    produced = set(function)
    for rank, stem in enumerate(stem_list, start=len(function) + 1):
        klass = endings[rng.randrange(len(endings))]
        share = [1.0 / (i + 1) ** 1.2 for i in range(len(klass))]
        total = sum(share)
        for ending, weight in zip(klass, share):
            form = stem + ending
            if "'" in form:          # the possessive splits into two words on reading
                form = form.replace("'", "")
            if form in produced:
                continue
            produced.add(form)
            forms.append(form)
            weights.append(weight / total * (rank + 2) ** -ZIPF)
    return forms, weights


# ---------------------------------------------------------------------------
# The text.

class Book:
    """Writes the book body as a byte stream, paragraph by paragraph."""

    WIDTH = 70

    def __init__(self, lang, seed):
        self.lang = lang
        self.rng = random.Random(seed)
        self.forms, weights = make_vocabulary(lang)
        self.cum = list(itertools.accumulate(weights))
        self.words = self._word_stream()
        self.chapter = 0
        self.section = 0
        self.labels = ["intro"]
        self.keys = [self._key() for _ in range(300)]

    def _word_stream(self):
        # Drawing words in batches is much faster than one choice at a time.
        while True:
            yield from self.rng.choices(self.forms, cum_weights=self.cum, k=4096)

    def word(self):
        return next(self.words)

    def _key(self):
        rng = self.rng
        name = "".join(rng.choice("bcdfghklmnprstvz") + rng.choice("aeiou") for _ in range(3))
        return f"{name}{rng.randrange(1950, 2024)}"

    def phrase(self, low, high):
        return " ".join(self.word() for _ in range(self.rng.randint(low, high)))

    def title(self):
        return capitalised(self.phrase(2, 6))

    # Inline pieces between the words of a sentence.
    def inline(self):
        rng = self.rng
        kind = rng.random()
        if kind < 0.30:
            return "\\emph{" + self.phrase(1, 3) + "}"
        if kind < 0.45:
            return "\\textbf{" + self.phrase(1, 2) + "}"
        if kind < 0.60:
            return "\\cite{" + ",".join(rng.sample(self.keys, rng.randint(1, 2))) + "}"
        if kind < 0.72:
            return "~\\ref{" + rng.choice(self.labels) + "}"
        if kind < 0.90:
            return "$" + self.math() + "$"
        if kind < 0.96:
            return self.word() + "\\index{" + self.word() + "}"
        return "\\footnote{" + self.sentence(4, 10) + "}"

    def math(self):
        rng = self.rng
        v = rng.choice("xyzabnkmt")
        pieces = [
            f"{v}_{{{rng.choice('ijk')}}}",
            f"{v}^{rng.randint(2, 4)}",
            f"\\alpha+{v}",
            f"\\sum_{{i=1}}^{{n}} {v}_i",
            f"{v}\\in\\mathbb{{R}}",
            f"f({v})={rng.randint(1, 9)}{v}+{rng.randint(0, 9)}",
            f"\\frac{{{v}}}{{{rng.randint(2, 9)}}}",
            f"{rng.randint(1, 99)}\\,\\%",
        ]
        return rng.choice(pieces)

    def sentence(self, low=6, high=20):
        rng = self.rng
        n = rng.randint(low, high)
        out = []
        for i in range(n):
            w = self.word()
            if i == 0:
                w = capitalised(w)
            elif rng.random() < 0.03:
                w = capitalised(w)          # a name or a term
            out.append(w)
            r = rng.random()
            if r < 0.08 and i < n - 1:
                out[-1] += ","
            elif r < 0.13:
                out.append(self.inline())
            elif r < 0.135:
                out.append("``" + self.phrase(1, 3) + "''")
            elif r < 0.14:
                out.append("(" + self.phrase(1, 4) + ")")
            elif r < 0.145:
                out.append("--")
        return " ".join(out) + rng.choice(".....?!:")

    def wrap(self, text):
        """Break the text into lines of at most WIDTH columns where it can."""
        lines, line = [], ""
        for chunk in text.split(" "):
            if line and len(line) + 1 + len(chunk) > self.WIDTH:
                lines.append(line)
                line = chunk
            else:
                line = f"{line} {chunk}" if line else chunk
        if line:
            lines.append(line)
        return lines

    def paragraph(self):
        rng = self.rng
        text = " ".join(self.sentence() for _ in range(rng.randint(2, 7)))
        lines = self.wrap(text)
        if rng.random() < 0.08:             # an end-of-line remark, where it fits
            i = rng.randrange(len(lines))
            remark = " % " + self.phrase(2, 5)
            if len(lines[i]) + len(remark) <= self.WIDTH + 8:
                lines[i] += remark
        return "\n".join(lines) + "\n\n"

    def comment_block(self):
        lines = [f"% {self.phrase(3, 10)}" for _ in range(self.rng.randint(1, 3))]
        return "\n".join(lines) + "\n"

    def listing(self):
        rng = self.rng
        env = rng.choice(["itemize", "itemize", "enumerate"])
        out = [f"\\begin{{{env}}}"]
        for _ in range(rng.randint(2, 6)):
            item = self.wrap("\\item " + self.sentence(3, 14))
            out.append("\n  ".join(item))
        out.append(f"\\end{{{env}}}")
        return "\n".join(out) + "\n\n"

    def equation(self):
        label = f"eq:{self.chapter}.{len(self.labels)}"
        self.labels.append(label)
        return ("\\begin{equation}\n  " + self.math() + " = " + self.math()
                + f"\n  \\label{{{label}}}\n\\end{{equation}}\n\n")

    def heading(self):
        rng = self.rng
        if self.chapter == 0 or rng.random() < 0.08:
            self.chapter += 1
            self.section = 0
            label = f"chap:{self.chapter}"
            self.labels.append(label)
            return f"\\chapter{{{self.title()}}}\n\\label{{{label}}}\n\n"
        if self.section > 0 and rng.random() < 0.3:
            return f"\\subsection{{{self.title()}}}\n\n"
        self.section += 1
        label = f"sec:{self.chapter}.{self.section}"
        self.labels.append(label)
        return f"\\section{{{self.title()}}}\n\\label{{{label}}}\n\n"

    def blocks(self):
        """An endless sequence of text blocks (str)."""
        rng = self.rng
        yield "% Book body generated for the zorven benchmark.\n\n"
        yield self.heading()
        while True:
            r = rng.random()
            if r < 0.05:
                yield self.heading()
            elif r < 0.12:
                yield self.comment_block()
            elif r < 0.19:
                yield self.listing()
            elif r < 0.23:
                yield self.equation()
            else:
                yield self.paragraph()


def generate(lang="cs", size_mb=20.0, seed=1):
    """Yield the encoded book in chunks until about size_mb megabytes (10^6 bytes)."""
    target = int(size_mb * 1_000_000)
    written = 0
    book = Book(lang, seed)
    for block in book.blocks():
        data = encode(block, lang)
        if written + len(data) > target and written > 0:
            break
        written += len(data)
        yield data


def main(argv=None):
    parser = argparse.ArgumentParser(description="Generate a LaTeX book body for the zorven benchmark.")
    parser.add_argument("output", help="file to write ('-' for standard output)")
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--size", type=float, default=20.0, help="size in MB of 10^6 bytes (default 20)")
    parser.add_argument("--lang", choices=["cs", "en"], default="cs", help="word rules (default cs)")
    args = parser.parse_args(argv)

    out = sys.stdout.buffer if args.output == "-" else open(args.output, "wb")
    with out:
        for chunk in generate(args.lang, args.size, args.seed):
            out.write(chunk)


if __name__ == "__main__":
    main()

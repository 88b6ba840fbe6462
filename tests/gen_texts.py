#!/usr/bin/env python3
"""Writes COUNT random TeX texts into DIR, for comparing two builds on them:

    tests/gen_texts.py DIR COUNT [SEED]
    tests/compare_binaries.py OLD NEW DIR/*.tex

Each text mixes words (ASCII, Kamenický and UTF-8 Czech letters), blanks, ties,
line ends and blank lines with the markup that the TeX-aware reading treats in its
own ways: commands with and without rules, arguments, options, math, verbatim,
environments, definitions, keywords, comments, accents, catcode changes and
unbalanced braces. The same SEED gives the same texts."""
import os
import random
import sys

WORDS = ["binary", "search", "tree", "Tree", "a", "the", "of", "index", "plus", "width",
         "pt", "fil", "by", "to", "\x87i", "\xa0", "\x9fe", "\xc4\x8di", "\xc5\x99e", "\xc3\xa1",
         "CHyba", "chyba", "k\xa2du", "x", "ab", "loop", "space", "\x92e", "\xc5\xbde"]
MARKUP = [
    " ", " ", " ", "\n", "\n", "\n\n", " \n  \n", "~", ", ", ". ", "\t", "-- ", "2", "12pt ",
    "^^c3", "=", " = ", "\\ ", "% note\n", "%\n", "\\\"a", "\\-", "\\v{c}", "\\ss{}",
    "\\emph{", "}", "{", "\\textbf{", "\\section{", "\\section*{", "\\caption[", "]",
    "\\index{", "\\label{", "\\cite{", "\\ref{", "\\foo{", "\\foo[", "\\bar ", "\\item ",
    "\\item[", "$", "$$", "\\(", "\\)", "\\[", "\\]", "\\begin{itemize}", "\\end{itemize}",
    "\\begin{equation}", "\\end{equation}", "\\begin{verbatim}", "\\end{verbatim}",
    "\\begin{theorem}[", "\\end{theorem}", "\\verb|", "|", "\\verb+", "+",
    "\\hskip 2pt plus 1fil ", "\\vrule width 1pt ", "\\advance\\count0 by 2 ",
    "\\hbox to 3pt{", "\\parskip=\\baselineskip plus 1pt ", "\\newcommand{\\mac}[1]{\\emph{#1}}",
    "\\mac{", "\\def\\kw#1{\\texttt{#1}}", "\\kw{", "\\makeatletter", "\\makeatother",
    "\\a@b", "\\MakeShortVerb{\\!}", "!", "\\DeleteShortVerb{\\!}", "\\iffalse ", "\\fi ",
    "\\csname x\\endcsname", "{\\catcode`\\^^M=13 a}", "\\url{http://x.y/a b}", "\\\\",
    "\\%", "\\{", "\\}", "#", "&", "\\relax ", "\\par ", "\\documentclass{book}",
    "\\begin{document}", "\\end{document}", "\\title{", "\\footnote{", "\\tikz ", ";",
    "\\input{x}", "\\bye ", "\x00", "\r\n",
]


def text(rng, length):
    parts = []
    size = 0
    while size < length:
        piece = rng.choice(WORDS) if rng.random() < 0.55 else rng.choice(MARKUP)
        parts.append(piece)
        size += len(piece)
    return "".join(parts)


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(directory, exist_ok=True)
    for i in range(count):
        with open(os.path.join(directory, f"t{i:05}.tex"), "wb") as out:
            out.write(text(rng, rng.choice([200, 2000, 20000])).encode("latin-1"))


if __name__ == "__main__":
    main()

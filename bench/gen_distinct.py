#!/usr/bin/env python3
"""Write a text of many distinct words in random order, ten words a line.

    gen_distinct.py [--seed N] [--distinct 1600000] [--words 2700000] OUTPUT

Each of the --distinct words (6 to 12 lower-case ASCII letters) occurs at least
once; the other occurrences repeat words picked at random. With the defaults the
file has about 27 MB. The same seed always gives the same file.
"""

import argparse
import random


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=16)
    parser.add_argument("--distinct", type=int, default=1600000)
    parser.add_argument("--words", type=int, default=2700000)
    parser.add_argument("output")
    options = parser.parse_args()
    rng = random.Random(options.seed)
    letters = "abcdefghijklmnopqrstuvwxyz"
    words = set()
    while len(words) < options.distinct:
        words.add("".join(rng.choice(letters) for _ in range(rng.randint(6, 12))))
    words = sorted(words)
    occurrences = words + [rng.choice(words) for _ in range(max(0, options.words - len(words)))]
    rng.shuffle(occurrences)
    with open(options.output, "w") as f:
        for i in range(0, len(occurrences), 10):
            f.write(" ".join(occurrences[i:i + 10]) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Untrusted input at scale: run zorven on hostile or huge inputs and report, for
each, whether the output is right, the wall time and the peak memory.

Inputs: a 200 MB TeX file, one 10 MB word, 200,000 distinct words (and the growth
of the time of `b` from 25,000 to 400,000 distinct words), a 10 MB line in an LW
file, a file of NUL bytes, a file of only backslashes, a file of only '%'.

Usage:  bench/scale.py [--zorven build/zorven] [--dir bench/out/scale] [--quick]
"""

import argparse
import os
import random
import subprocess
import sys
import time

HEADER = b"% List of words for ZORVEN\r\n"
TRAILER = b"% End of the list\r\n"


def run(zorven, args, cwd):
    """Runs zorven; returns (status, seconds, peak RSS in MiB, stderr)."""
    rss_file = os.path.abspath(os.path.join(cwd, ".peak-rss"))
    start = time.perf_counter()
    child = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file, zorven] + args,
                           cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    with open(rss_file) as f:
        peak_kib = int(f.read().split()[-1])
    os.remove(rss_file)
    return child.returncode, seconds, peak_kib / 1024, child.stderr


def distinct_words(count, seed=7):
    """`count` distinct lower-case words in random order, 6 to 12 letters."""
    rng = random.Random(seed)
    words = set()
    while len(words) < count:
        words.add("".join(rng.choice("abcdefghijklmnopqrstuvwxyz")
                          for _ in range(rng.randint(6, 12))))
    words = sorted(words)
    rng.shuffle(words)
    return words


def words_text(words):
    lines = [" ".join(words[i:i + 10]) for i in range(0, len(words), 10)]
    return ("\n".join(lines) + "\n").encode()


def list_of(keys):
    return HEADER + b"".join(k + b"   \r\n" for k in keys) + TRAILER


class Report:
    def __init__(self):
        self.rows = []
        self.failed = False

    def add(self, name, result, ok, note=""):
        status, seconds, rss, err = result
        ok = ok and status == 0
        self.failed |= not ok
        self.rows.append((name, "ok" if ok else "WRONG", f"{seconds:8.2f}", f"{rss:8.1f}", note))
        if not ok:
            sys.stderr.write(f"{name}: status {status}\n{err.decode(errors='replace')}\n")

    def print(self):
        print(f"{'case':40} {'result':6} {'seconds':>8} {'peak MiB':>8}  note")
        for name, ok, seconds, rss, note in self.rows:
            print(f"{name:40} {ok:6} {seconds} {rss}  {note}")


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def read(directory, name):
    with open(os.path.join(directory, name), "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zorven", default="build/zorven")
    parser.add_argument("--dir", default="bench/out/scale")
    parser.add_argument("--quick", action="store_true", help="smaller inputs")
    options = parser.parse_args()
    zorven = os.path.abspath(options.zorven)
    work = options.dir
    os.makedirs(work, exist_ok=True)
    scale = 10 if options.quick else 1
    report = Report()

    # A large book: a paragraph of 1,000 distinct words over and over.
    vocabulary = distinct_words(1000, seed=1)
    paragraph = words_text(vocabulary) + b"% a comment \\with \\commands\n\\section{Title} $x^2$\n"
    size = 200 * 1024 * 1024 // scale
    write(work, "big.tex", paragraph * (size // len(paragraph)))
    result = run(zorven, ["-e", "b", "big", "big.tex"], work)
    report.add(f"b on a {size >> 20} MB TeX file", result,
               read(work, "big.LW") == list_of(sorted(w.encode() for w in vocabulary + ["Title", "x"])))
    write(work, "some.LW", list_of([w.encode() for w in vocabulary[:100]]))
    result = run(zorven, ["-e", "m", "some", "big.tex"], work)
    report.add(f"m on a {size >> 20} MB TeX file", result,
               os.path.getsize(os.path.join(work, "big.new")) > size)
    os.remove(os.path.join(work, "big.tex"))
    os.remove(os.path.join(work, "big.new"))

    # One word of 10 MB, listed and marked whole.
    word = b"x" * (10 * 1024 * 1024 // scale)
    write(work, "word.tex", b"a " + word + b" b\n")
    result = run(zorven, ["b", "word", "word.tex"], work)
    report.add(f"b on one {len(word) >> 20} MB word", result,
               read(work, "word.LW") == list_of([b"a", b"b", word]))
    result = run(zorven, ["m", "word", "word.tex"], work)
    report.add(f"m on one {len(word) >> 20} MB word", result,
               read(work, "word.new") == b"a\\index{a} " + word + b"\\index{" + word + b"} b\\index{b}\r\n")

    # A 10 MB line in an LW file: its key and index form are kept whole.
    write(work, "line.LW", b"key " + word + b" tail\n")
    write(work, "line.tex", b"key\n")
    result = run(zorven, ["m", "line", "line.tex"], work)
    report.add(f"m with a {len(word) >> 20} MB LW line", result,
               read(work, "line.new") == b"key\\index{" + word + b"}\r\n")

    # Many distinct words, in random order: the time of b as the list grows.
    for count in (25000, 50000, 100000, 200000, 400000):
        if options.quick and count > 100000:
            continue
        words = distinct_words(count, seed=count)
        write(work, "many.tex", words_text(words))
        result = run(zorven, ["b", "many", "many.tex"], work)
        lines = read(work, "many.LW").split(b"\r\n")
        report.add(f"b on {count} distinct words", result, len(lines) == count + 3,
                   f"{result[1] / count * 1e6:.2f} us/word")

    # Hostile bytes.
    hostile = 50 * 1024 * 1024 // scale
    for name, data in (("NUL bytes", b"\0" * hostile), ("backslashes", b"\\" * hostile),
                       ("percent signs", b"%" * hostile)):
        write(work, "hostile.tex", data)
        result = run(zorven, ["b", "hostile", "hostile.tex"], work)
        report.add(f"b on {hostile >> 20} MB of {name}", result,
                   read(work, "hostile.LW") == HEADER + TRAILER)
        write(work, "hostile.LW", b"")
        result = run(zorven, ["m", "hostile", "hostile.tex"], work)
        report.add(f"m on {hostile >> 20} MB of {name}", result,
                   read(work, "hostile.new") == data)

    # Under -u, letters between bytes that are none, all in one run of word bytes:
    # each letter is a word of its own, found without walking the run again.
    data = b"\xa0h" * (hostile // 2)
    write(work, "hostile.tex", data)
    for switches in (["-u"], ["-u", "-l"]):
        result = run(zorven, switches + ["b", "hostile", "hostile.tex"], work)
        listed = read(work, "hostile.LW")
        report.add(f"{' '.join(switches)} b on {hostile >> 20} MB of a stray byte before each letter",
                   result, listed.split(b"\r\n")[1].rstrip() == b"h")

    report.print()
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())

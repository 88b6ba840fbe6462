#!/usr/bin/env python3
"""Processor time of TeX-aware reading (-l) against the plain reading, on the books
of real text that ../shared/bench-books/make.sh builds.

    bench/real_text.py BOOKS_DIR [--zorven build/zorven] [--runs 7]

For en-big.tex and cs-big.tex: b and -l b, m and -l m (with every 20th word of
the plain list), each the median processor time (user + system) of RUNS runs;
and -u b / -u m on cs-big-u8.tex against b / m on cs-big.tex. The books repeat
whole documents, and after a document's \\end{document} nothing is text to -l, so
each book is also measured as "text": its \\end{document} and \\bye lines taken
out, so that -l reads every document's body as text.
"""
import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile


def cpu_time(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"real_text.py: {' '.join(command)} failed:\n{done.stderr.decode('latin-1')}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def median_time(command, cwd, runs):
    return statistics.median(cpu_time(command, cwd) for _ in range(runs))


def text_only(source, target):
    with open(source, "rb") as f, open(target, "wb") as out:
        for line in f:
            if line.strip() not in (b"\\end{document}", b"\\bye"):
                out.write(line)


def measure(zorven, book, switches, work, runs):
    """Seconds of b, -l b, m and -l m on `book`."""
    os.makedirs(work, exist_ok=True)
    name = os.path.abspath(book)
    subprocess.run([zorven] + switches + ["b", "all", name], cwd=work, check=True,
                   stderr=subprocess.DEVNULL)
    with open(os.path.join(work, "all.LW"), "rb") as f, open(os.path.join(work, "some.LW"), "wb") as out:
        out.writelines(line for i, line in enumerate(f) if i % 20 == 0)
    times = {}
    for label, extra in (("b", []), ("-l b", ["-l"])):
        times[label] = median_time([zorven] + switches + extra + ["b", "words", name], work, runs)
    for label, extra in (("m", []), ("-l m", ["-l"])):
        times[label] = median_time([zorven] + switches + extra + ["-o" + "out", "m", "some", name],
                                   work, runs)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("books")
    parser.add_argument("--zorven", default="build/zorven")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()
    zorven = os.path.abspath(args.zorven)
    scratch = tempfile.mkdtemp(prefix="zorven-real-")
    results = {}
    for book, switches in (("en-big.tex", ["-e"]), ("cs-big.tex", []), ("cs-big-u8.tex", ["-u"])):
        source = os.path.join(args.books, book)
        text = os.path.join(scratch, "text-" + book)
        text_only(source, text)
        for kind, path in (("book", source), ("text", text)):
            # The copy sits in the scratch directory, where the marked file goes.
            copy = os.path.join(scratch, kind + "-" + book)
            if kind == "book":
                os.symlink(os.path.abspath(path), copy)
            else:
                os.replace(path, copy)
            results[(book, kind)] = measure(zorven, copy, switches, os.path.join(scratch, kind + book), args.runs)
    print(f"{'book':<14} {'read as':<6} {'b':>7} {'-l b':>7} {'ratio':>6} {'m':>7} {'-l m':>7} {'ratio':>6}")
    for (book, kind), t in results.items():
        print(f"{book:<14} {kind:<6} {t['b']:7.3f} {t['-l b']:7.3f} {t['-l b'] / t['b']:6.2f} "
              f"{t['m']:7.3f} {t['-l m']:7.3f} {t['-l m'] / t['m']:6.2f}")
    for kind in ("book", "text"):
        u, k = results[("cs-big-u8.tex", kind)], results[("cs-big.tex", kind)]
        print(f"UTF-8 against Kamenicky ({kind}): -u b {u['b'] / k['b']:.2f}, -u m {u['m'] / k['m']:.2f}")
    print(f"scratch: {scratch}")


if __name__ == "__main__":
    main()

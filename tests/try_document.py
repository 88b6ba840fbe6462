#!/usr/bin/env python3
"""Tries zorven on a real document as an author would, and tells how its marked
build compares with the unmarked one.

    tests/try_document.py ZORVEN DIR MAIN.tex [--switches "-e -l"] [--mark-switches -v]
                          [--engine pdflatex]

DIR is copied to a scratch directory (nothing is written in DIR). There, `b` lists
every .tex file of the copy with SWITCHES, `m` marks them all with that whole list
(the marked files take the sources' places, the sources are kept aside), and the
document is built unmarked and marked: the engine twice, makeindex between. Prints
the new errors of the marked build (file:line: message), whether it made a PDF, how
many marks the .idx holds, and the first lines where the marked text (pdftotext
-layout, up to the index, each line's words) differs from the unmarked text; exits 1 when the marked
build has errors the unmarked one has not, or its text differs.

A LaTeX document without \makeindex would take every mark as a no-op, so both
copies of its main file get one before \begin{document}: the marks are then
written to the .idx as the author's build would write them.
"""
import argparse
import difflib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

ERROR = re.compile(r"^(\S+?):(\d+): (.*)$")


def build(work, main, engine):
    """Runs the engine twice with makeindex between; the error lines of the last
    run's log, and whether a PDF came out."""
    stem = os.path.splitext(main)[0]
    command = [engine, "-interaction=nonstopmode", "-file-line-error", "-no-shell-escape", main]
    for run in range(2):
        subprocess.run(command, cwd=work, stdin=subprocess.DEVNULL, capture_output=True, timeout=600)
        if run == 0 and os.path.exists(os.path.join(work, stem + ".idx")):
            subprocess.run(["makeindex", stem + ".idx"], cwd=work, capture_output=True, timeout=600)
    log = open(os.path.join(work, stem + ".log"), "rb").read().decode("latin-1", "replace")
    errors = [m.group(0) for m in map(ERROR.match, log.splitlines()) if m]
    return errors, os.path.exists(os.path.join(work, stem + ".pdf"))


def with_makeindex(work, main):
    """Puts \\makeindex before \\begin{document} in a LaTeX main file that has none."""
    path = os.path.join(work, main)
    text = open(path, "rb").read()
    at = text.find(b"\\begin{document}")
    if at < 0 or b"\\documentclass" not in text or re.search(rb"^[^%\n]*\\makeindex", text, re.M):
        return
    open(path, "wb").write(text[:at] + b"\\makeindex\n" + text[at:])


def text_of(work, main):
    pdf = os.path.join(work, os.path.splitext(main)[0] + ".pdf")
    if not os.path.exists(pdf):
        return []
    done = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True)
    text = done.stdout.decode("utf-8", "replace")
    at = text.find("\fIndex\n")
    # Each line's words, as the line breaks set them; the blanks between them and the
    # empty lines are pdftotext's guess at the layout of the whole page, which a
    # longer index or a page count in a footer moves.
    lines = (" ".join(line.split()) for line in (text if at < 0 else text[:at]).splitlines())
    return [line for line in lines if line]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("zorven")
    parser.add_argument("dir")
    parser.add_argument("main")
    parser.add_argument("--switches", default="-e -l")
    parser.add_argument("--mark-switches", default="",
                        help="more switches for m alone, e.g. -v to have TeX check the marks")
    parser.add_argument("--engine", default="pdflatex")
    args = parser.parse_args()
    zorven = os.path.abspath(args.zorven)
    scratch = tempfile.mkdtemp(prefix="zorven-try-")
    plain, marked = os.path.join(scratch, "plain"), os.path.join(scratch, "marked")
    shutil.copytree(args.dir, plain, symlinks=True)
    shutil.copytree(args.dir, marked, symlinks=True)
    for work in (plain, marked):
        with_makeindex(work, args.main)
    sources = sorted(os.path.relpath(p, marked)
                     for p in glob.glob(os.path.join(marked, "**", "*.tex"), recursive=True))
    switches = args.switches.split()
    listed = subprocess.run([zorven] + switches + ["b", "words"] + sources, cwd=marked,
                            capture_output=True)
    marking = subprocess.run([zorven] + switches + args.mark_switches.split() +
                             ["-onew", "m", "words"] + sources, cwd=marked,
                             capture_output=True)
    for done in (listed, marking):
        if done.returncode != 0:
            print(done.stderr.decode("latin-1"))
            return 1
    for source in sources:
        os.replace(os.path.join(marked, os.path.splitext(source)[0] + ".new"),
                   os.path.join(marked, source))
    notes = [l for l in marking.stderr.decode("latin-1").splitlines() if l.startswith("Note:")]
    plain_errors, plain_pdf = build(plain, args.main, args.engine)
    marked_errors, marked_pdf = build(marked, args.main, args.engine)
    new_errors = [e for e in marked_errors if e not in plain_errors]
    idx = os.path.join(marked, os.path.splitext(args.main)[0] + ".idx")
    marks = sum(1 for _ in open(idx, "rb")) if os.path.exists(idx) else 0
    words = sum(1 for _ in open(os.path.join(marked, "words.LW"), "rb"))
    diff = list(difflib.unified_diff(text_of(plain, args.main), text_of(marked, args.main),
                                     "unmarked", "marked", n=0, lineterm=""))
    print(f"{args.main}: {len(sources)} files, {words} listed, {marks} index entries; "
          f"PDF unmarked {plain_pdf} marked {marked_pdf}; {len(plain_errors)} errors unmarked, "
          f"{len(new_errors)} new when marked; text {'same' if not diff else 'differs'}")
    for note in notes:
        print("  " + note[:300])
    for error in new_errors[:10]:
        print("  new error: " + error[:200])
    for line in diff[:24]:
        print("  " + line[:200])
    print(f"  scratch: {scratch}")
    return 1 if new_errors or diff or (plain_pdf and not marked_pdf) else 0


if __name__ == "__main__":
    sys.exit(main())

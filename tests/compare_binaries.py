#!/usr/bin/env python3
"""Compares the lists and marked files that two builds of zorven write.

    tests/compare_binaries.py OLD NEW FILE... [--switches "-l" --switches "-l -p" ...]

For each TeX file and each set of switches, both binaries build a list of the file
(`b`), and both mark the file with that list (`m`, the whole list, phrases too);
the lists, the marked files, the messages and the exit statuses must be the same
byte for byte. Prints one line per difference and a summary; exits 1 when any was
found. Used while the reading of TeX changes, so that it changes nothing else.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

DEFAULT_SWITCHES = ["", "-l", "-l -e", "-l -p", "-l -e -p", "-l -u", "-l -u -p", "-u", "-e"]


def run(binary, switches, args, cwd):
    done = subprocess.run([binary] + switches.split() + args, cwd=cwd, capture_output=True,
                          timeout=600)
    return done.returncode, done.stderr


def outputs(binary, source, switches, work):
    """The bytes of everything one binary writes for one file: status, messages,
    list and marked file."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(source, os.path.join(work, "doc.tex"))
    result = []
    status, messages = run(binary, switches, ["b", "words", "doc.tex"], work)
    result.append(("b status", str(status).encode()))
    result.append(("b messages", messages))
    lw = os.path.join(work, "words.LW")
    result.append(("list", open(lw, "rb").read() if os.path.exists(lw) else b""))
    if os.path.exists(lw):
        status, messages = run(binary, switches, ["m", "words", "doc.tex"], work)
        result.append(("m status", str(status).encode()))
        result.append(("m messages", messages))
        new = os.path.join(work, "doc.new")
        result.append(("marked", open(new, "rb").read() if os.path.exists(new) else b""))
    return result


def first_difference(a, b):
    at = 0
    while at < len(a) and at < len(b) and a[at] == b[at]:
        at += 1
    return at, a[max(0, at - 30):at + 40], b[max(0, at - 30):at + 40]


def compare(job):
    old, new, source, switches, scratch = job
    a = outputs(old, source, switches, os.path.join(scratch, "old"))
    b = outputs(new, source, switches, os.path.join(scratch, "new"))
    shutil.rmtree(scratch, ignore_errors=True)
    for (what, x), (_, y) in zip(a, b):
        if x != y:
            at, xa, ya = first_difference(x, y)
            return f"{source} [{switches}] {what} differs at byte {at}:\n  old {xa!r}\n  new {ya!r}"
    if len(a) != len(b):
        return f"{source} [{switches}] one binary wrote no list"
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--switches", action="append")
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    switch_sets = args.switches or DEFAULT_SWITCHES
    old, new = os.path.abspath(args.old), os.path.abspath(args.new)
    scratch = tempfile.mkdtemp(prefix="zorven-compare.")
    jobs = []
    for i, source in enumerate(args.files):
        for k, switches in enumerate(switch_sets):
            jobs.append((old, new, os.path.abspath(source), switches,
                         os.path.join(scratch, f"{i}-{k}")))
    differences = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for found in pool.map(compare, jobs):
            if found:
                differences += 1
                print(found)
    shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(jobs)} comparisons, {differences} differ")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())

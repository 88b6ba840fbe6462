#!/usr/bin/env python3
"""Writes the golden corpus of tests/golden/cases.txt with the binary given:

    tests/golden/make.py build/zorven

For each case, tests/golden/NAME/ gets `b.err` and `m.err` (the messages), the list
`words.LW` and the marked files, as golden_test.cpp compares them."""
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
examples = os.path.join(os.path.dirname(os.path.dirname(here)), "examples")


def cases():
    for line in open(os.path.join(here, "cases.txt")):
        if line.strip() and not line.startswith("#"):
            name, example, switches, files = line.rstrip("\n").split("|")
            yield name, example, switches.split(), files.split()


def main():
    binary = os.path.abspath(sys.argv[1])
    for name, example, switches, files in cases():
        work = tempfile.mkdtemp(prefix="zorven-golden.")
        shutil.copytree(os.path.join(examples, example), work, dirs_exist_ok=True)
        target = os.path.join(here, name)
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        for command in ("b", "m"):
            done = subprocess.run([binary] + switches + [command, "words"] + files, cwd=work,
                                  capture_output=True)
            if done.returncode != 0:
                sys.exit(f"{name}: {command} ended with status {done.returncode}")
            open(os.path.join(target, command + ".err"), "wb").write(done.stderr)
            if command == "b":
                shutil.copy(os.path.join(work, "words.LW"), target)
        for tex in files:
            shutil.copy(os.path.join(work, os.path.splitext(tex)[0] + ".new"), target)
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

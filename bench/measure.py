#!/usr/bin/env python3
"""Time a command or a pipeline as whole processes; used by compare.sh.

    measure.py [--runs 3] [--cwd DIR] [--stdin FILE] [--stdout FILE] -- CMD ARGS [:: CMD ARGS ...]

Commands separated by a lone '::' are run as a pipeline, the first one reading
--stdin and the last one writing --stdout.  The pipeline is run --runs times and
one line is printed: the best wall time in seconds and the peak resident set size
in kilobytes of the last command of that run (for `tr | sort` that is sort).

The peak is taken by GNU time (`time -f %M`), which wraps each command: a child
forked straight from Python inherits the RSS of the Python process before exec,
and the kernel keeps that as the child's peak, so wait4() here would report at
least Python's own size (some 14 MB) even for `cat`.  Without GNU time the wait4()
figure is used and shown as "<=N" when it does not exceed Python's own peak.
The error output of every command goes to a scratch file and is shown only when
a command fails.
"""

import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


def split_pipeline(words):
    stages, stage = [], []
    for w in words:
        if w == "::":
            stages.append(stage)
            stage = []
        else:
            stage.append(w)
    stages.append(stage)
    if any(not s for s in stages):
        sys.exit("measure.py: empty command in the pipeline")
    return stages


def gnu_time():
    """The path of GNU time, or None when there is none (or it is another `time`)."""
    path = shutil.which("time")
    if not path:
        return None
    probe = subprocess.run([path, "-f", "%M", "-o", os.devnull, "true"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path if probe.returncode == 0 else None


def run_once(stages, cwd, stdin_name, stdout_name, timer):
    """Run the pipeline once; return (wall seconds, peak RSS in kB of the last stage).

    A peak of -N means "at most N": measured without GNU time and no larger than
    the launcher's own size."""
    errors = [tempfile.TemporaryFile() for _ in stages]
    peaks = [tempfile.NamedTemporaryFile(prefix="measure-", suffix=".rss") for _ in stages]
    if timer:
        stages = [[timer, "-f", "%M", "-o", peak.name] + argv for argv, peak in zip(stages, peaks)]
    stdin = open(stdin_name, "rb") if stdin_name else subprocess.DEVNULL
    stdout = open(stdout_name, "wb") if stdout_name else subprocess.DEVNULL
    procs = []
    start = time.perf_counter()
    try:
        source = stdin
        for i, argv in enumerate(stages):
            last = i == len(stages) - 1
            p = subprocess.Popen(argv, cwd=cwd, stdin=source,
                                 stdout=stdout if last else subprocess.PIPE, stderr=errors[i])
            if procs:
                procs[-1].stdout.close()   # the next stage now holds the read end
            procs.append(p)
            source = p.stdout
        results = []
        for p in procs:
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            results.append((p.returncode, usage.ru_maxrss))
        wall = time.perf_counter() - start
        if timer:
            # GNU time writes "Command exited with non-zero status" first when it must.
            results = [(code, int(open(peak.name).read().split()[-1])) for (code, _), peak in zip(results, peaks)]
        elif results[-1][1] <= resource.getrusage(resource.RUSAGE_SELF).ru_maxrss:
            results[-1] = (results[-1][0], -resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
    finally:
        for f in [stdin, stdout] + peaks:
            if hasattr(f, "close"):
                f.close()
    for (code, _), argv, err in zip(results, stages, errors):
        if code != 0:
            err.seek(0)
            sys.stderr.write(err.read().decode("latin-1"))
            sys.exit(f"measure.py: {' '.join(argv)!r} exited with status {code}")
    return wall, results[-1][1]


def main():
    parser = argparse.ArgumentParser(description="Best-of-N wall time and peak RSS of a pipeline.")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cwd", default=None)
    parser.add_argument("--stdin", default=None)
    parser.add_argument("--stdout", default=None)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    words = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not words:
        parser.error("no command given")
    stages = split_pipeline(words)

    timer = gnu_time()
    best = min(run_once(stages, args.cwd, args.stdin, args.stdout, timer) for _ in range(args.runs))
    print(f"{best[0]:.4f} {best[1]}")


if __name__ == "__main__":
    main()

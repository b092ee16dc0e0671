#!/usr/bin/python3
"""Times whole emfind runs side by side on one mass list: one thread against two, and the
text report against TSV and JSON Lines; and the peak memory on a list ten times shorter,
which must be the same. Prints the median of the repetitions and the ratios.

Usage: pipeline_bench.py BINDIR [LINES] [REPETITIONS]     (default 100000 lines, 3 runs)
"""

import os
import random
import statistics
import subprocess
import sys
import tempfile
import time


def write_list(path, lines):
    rng = random.Random(100000)
    with open(path, "w") as f:
        for i in range(lines):
            f.write("m%d %.4f\n" % (i + 1, rng.uniform(50.0, 500.0)))


def run(bindir, args, path):
    """Wall seconds, CPU seconds and peak resident memory in MiB of one run, output discarded.
    GNU time measures the memory: a child forked from Python would count Python's pages."""
    with tempfile.NamedTemporaryFile("r") as usage:
        start = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%U %S %M", "-o", usage.name,
                                  os.path.join(bindir, "emfind")] + args + [path],
                                 stdout=subprocess.DEVNULL)
        seconds = time.perf_counter() - start
        user, system, kib = usage.read().split()
    if status != 0:
        raise SystemExit("emfind %s ended with status %d" % (" ".join(args), status))
    return seconds, float(user) + float(system), int(kib) / 1024


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    bindir = argv[1]
    lines = int(argv[2]) if len(argv) > 2 else 100000
    repetitions = int(argv[3]) if len(argv) > 3 else 3
    cases = [(f, j) for j in (1, 2) for f in ("text", "tsv", "json")]
    with tempfile.TemporaryDirectory() as work:
        big, small = os.path.join(work, "big.txt"), os.path.join(work, "small.txt")
        write_list(big, lines)
        write_list(small, lines // 10)
        times = {c: [] for c in cases}
        cpu = {c: [] for c in cases}
        memory = {}
        # Round after round, so that a slow moment of the machine touches every case alike.
        for _ in range(repetitions):
            for f, j in cases:
                seconds, cpu_seconds, mib = run(bindir, ["--format=" + f, "-j", str(j)], big)
                times[(f, j)].append(seconds)
                cpu[(f, j)].append(cpu_seconds)
                memory[(f, j, lines)] = max(memory.get((f, j, lines), 0), mib)
        for f, j in cases:
            memory[(f, j, lines // 10)] = run(bindir, ["--format=" + f, "-j", str(j)], small)[2]
    median = {c: statistics.median(t) for c, t in times.items()}
    print("%d lines, 50-500 u, default ranges; median of %d runs" % (lines, repetitions))
    print("%-6s %3s %9s %9s %10s %13s %13s" % ("format", "-j", "seconds", "CPU s", "vs text",
                                                "MiB %d" % lines, "MiB %d" % (lines // 10)))
    for f, j in cases:
        print("%-6s %3d %9.3f %9.3f %9.1f%% %13.1f %13.1f" % (
            f, j, median[(f, j)], statistics.median(cpu[(f, j)]),
            100 * (median[(f, j)] / median[("text", j)] - 1),
            memory[(f, j, lines)], memory[(f, j, lines // 10)]))
    for f in ("text", "tsv", "json"):
        print("%s: -j 2 is %.2fx as fast as -j 1" % (f, median[(f, 1)] / median[(f, 2)]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

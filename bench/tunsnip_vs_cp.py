#!/usr/bin/env python3
"""Times tunsnip once per AY file against cp of the same file, interleaved.

For every file of ../shared/ay-corpus (or, where that is absent, a generated
corpus of similar sizes) both commands run ROUNDS times in alternation, each in
a fresh scratch folder, and the per-file medians are compared.

Usage: bench/tunsnip_vs_cp.py [path/to/tunsnip] [rounds]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from corpus import ROOT, bench_inputs


def timed(command, cwd):
    start = time.perf_counter_ns()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, check=False)
    return time.perf_counter_ns() - start


def main():
    tunsnip = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "src", "tunsnip"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scratch = tempfile.mkdtemp(prefix="tunsnip-bench-")
    try:
        inputs, source = bench_inputs(scratch)
        ours, theirs = [], []
        work = os.path.join(scratch, "work")
        for path in inputs:
            name = os.path.basename(path)
            t_runs, c_runs = [], []
            for _ in range(rounds):
                for runs, command in ((t_runs, [tunsnip, name]), (c_runs, ["cp", name, "copy.ay"])):
                    os.mkdir(work)
                    shutil.copyfile(path, os.path.join(work, name))
                    runs.append(timed(command, work))
                    shutil.rmtree(work)
            ours.append(statistics.median(t_runs))
            theirs.append(statistics.median(c_runs))
        t, c = statistics.median(ours), statistics.median(theirs)
        print("%d files from %s, %d rounds each, interleaved" % (len(inputs), source, rounds))
        print("tunsnip per file: median %.3f ms" % (t / 1e6))
        print("cp per file:      median %.3f ms" % (c / 1e6))
        print("ratio tunsnip/cp: %.2f" % (t / c))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()

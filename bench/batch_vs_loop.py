#!/usr/bin/env python3
"""Times tunsnip-batch against a shell loop that starts tunsnip once per file.

Over ../shared/ay-corpus (or, where that is absent, a generated corpus of
similar sizes) three commands run ROUNDS times in turn, each into a fresh
output folder: the loop (a folder per file, a copy of the file, tunsnip in that
folder), tunsnip-batch -j1 and tunsnip-batch -j2. Their folders are compared
once, byte for byte; the medians and their ratios are printed. Then the batch's
peak memory over the corpus and over the corpus ten times over (ten folders of
links to its files).

Usage: bench/batch_vs_loop.py [build/release/src] [rounds]
"""
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from corpus import ROOT, bench_inputs

LOOP = r'''
src=$1 out=$2
mkdir -p "$out"
for f in "$src"/*; do
  name=${f##*/}
  dir="$out/${name%.*}"
  mkdir -p "$dir" && cp "$f" "$dir/" || continue
  (cd "$dir" && tunsnip "$name" > /dev/null)
  rm -f "$dir/$name"
done
'''


def run(command, env=None):
    """Wall time in seconds of one process."""
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=False)
    return time.perf_counter() - start


def peak_kib(command):
    """Peak resident set of `command`, from GNU time: a child forked from this
    Python process would inherit its high-water mark."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True, check=False)
    return int(result.stderr.strip().splitlines()[-1])


def same_tree(one, other):
    compared = filecmp.dircmp(one, other)
    if compared.left_only or compared.right_only or compared.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(one, other, compared.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(one, d), os.path.join(other, d)) for d in compared.common_dirs)


def main():
    programs = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "src"))
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    batch = os.path.join(programs, "tunsnip-batch")
    env = dict(os.environ, PATH=programs + os.pathsep + os.environ["PATH"])
    scratch = tempfile.mkdtemp(prefix="tunsnip-bench-")
    try:
        inputs, source = bench_inputs(scratch)
        # One folder holding every input: what the loop and the batch both take.
        archive = os.path.join(scratch, "archive")
        os.mkdir(archive)
        for path in inputs:
            os.symlink(path, os.path.join(archive, os.path.basename(path)))
        script = os.path.join(scratch, "loop.sh")
        with open(script, "w") as f:
            f.write(LOOP)
        commands = {
            "loop": lambda out: ["bash", script, archive, out],
            "-j1": lambda out: [batch, "-j1", "-o", out, archive],
            "-j2": lambda out: [batch, "-j2", "-o", out, archive],
        }
        times = {name: [] for name in commands}
        for round_number in range(rounds):
            for name, command in commands.items():
                out = os.path.join(scratch, "out-" + name)
                shutil.rmtree(out, ignore_errors=True)
                seconds = run(command(out), env)
                times[name].append(seconds)
            if round_number == 0:
                same = all(same_tree(os.path.join(scratch, "out-loop"), os.path.join(scratch, "out-" + j))
                           for j in ("-j1", "-j2"))
                print("outputs of the loop and the batch identical: %s" % ("yes" if same else "NO"))
        median = {name: statistics.median(values) for name, values in times.items()}
        print("%d files from %s, %d rounds, the three commands in turn" % (len(inputs), source, rounds))
        for name in commands:
            print("%-5s median %8.3f s  (%.3f ms per file)" % (name, median[name], 1000 * median[name] / len(inputs)))
        print("loop / -j1: %.1f" % (median["loop"] / median["-j1"]))
        print("-j1 / -j2:  %.2f" % (median["-j1"] / median["-j2"]))
        print("-j2: %.0f files per second" % (len(inputs) / median["-j2"]))

        if not os.path.exists("/usr/bin/time"):
            print("peak memory: needs GNU time (apt-get install time)")
            return
        # Ten folders of links to the corpus: links to folders are not searched.
        tenfold = os.path.join(scratch, "tenfold")
        for copy in range(10):
            shutil.copytree(archive, os.path.join(tenfold, "copy%d" % copy), symlinks=True)
        for label, tree, count in (("corpus", archive, len(inputs)), ("corpus x10", tenfold, 10 * len(inputs))):
            peaks = []
            for _ in range(3):
                out = os.path.join(scratch, "out-peak")
                shutil.rmtree(out, ignore_errors=True)
                peaks.append(peak_kib([batch, "-j2", "-o", out, tree]))
            print("peak memory, %-10s (%5d files): median %d KiB" % (label, count, statistics.median(peaks)))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()

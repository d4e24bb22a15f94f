#!/usr/bin/env python3
"""Times tunsnip-batch -j1 against the kernel floor for the same files.

The floor (bench/kernel_floor.cpp, built beside the programs) reads each input
whole, makes its folder, creates each output with as many bytes as the batch
wrote there, and does nothing else: the system's part of the batch's work.
A first batch run over ../shared/ay-corpus (or a generated corpus) gives the
plan: each input's folder, its outputs and their sizes. Then PAIRS pairs of
runs, each pair in the other order than the one before, each run into a fresh
folder; the ratio batch/floor is taken pair by pair and its median printed,
with the median times.

Usage: bench/batch_vs_floor.py [build/release] [pairs]
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from corpus import ROOT, bench_inputs


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    batch = os.path.join(build, "src", "tunsnip-batch")
    floor = os.path.join(build, "bench", "kernel_floor")
    with tempfile.TemporaryDirectory() as scratch:
        inputs, where = bench_inputs(scratch)
        source = os.path.dirname(inputs[0])
        reference = os.path.join(scratch, "reference")
        report = os.path.join(scratch, "report.jsonl")
        subprocess.run([batch, "-j1", "-o", reference, "--report", report, source],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        plan = os.path.join(scratch, "plan.tsv")
        outputs = 0
        with open(report) as lines, open(plan, "w") as out:
            for line in lines:
                record = json.loads(line)
                folder = os.path.relpath(record["folder"], reference)
                fields = [record["input"], folder]
                here = os.path.join(reference, folder)
                for name in sorted(os.listdir(here)):
                    if os.path.isfile(os.path.join(here, name)):
                        fields += [name, str(os.path.getsize(os.path.join(here, name)))]
                        outputs += 1
                out.write("\t".join(fields) + "\n")
        runs = {"batch": [], "floor": []}
        ratios = []
        for k in range(pairs):
            commands = {"batch": [batch, "-j1", "-o", os.path.join(scratch, "b"), source],
                        "floor": [floor, plan, os.path.join(scratch, "f")]}
            order = ["batch", "floor"] if k % 2 == 0 else ["floor", "batch"]
            took = {}
            for name in order:
                took[name] = timed(commands[name])
            for name in order:
                shutil.rmtree(os.path.join(scratch, name[0]), ignore_errors=True)
                runs[name].append(took[name])
            ratios.append(took["batch"] / took["floor"])
        print(f"{len(inputs)} files from {where}, {outputs} outputs, {pairs} pairs")
        print(f"tunsnip-batch -j1 {statistics.median(runs['batch']) * 1000:.1f} ms, "
              f"kernel floor {statistics.median(runs['floor']) * 1000:.1f} ms (medians)")
        print(f"batch/floor, pair by pair: median {statistics.median(ratios):.2f} "
              f"(min {min(ratios):.2f}, max {max(ratios):.2f})")


if __name__ == "__main__":
    main()

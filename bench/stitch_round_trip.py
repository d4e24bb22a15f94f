#!/usr/bin/env python3
"""Round trip over the corpus: tunsnip takes each AY file apart, tunstitch puts
it together again (timed), tunsnip takes the result apart once more. Twice:
with the original beside the INI file, as tunsnip leaves it, and with
--no-original.

Prints for each how many round trips held (same INI but its first line, same
BIN files), the median time of one tunstitch run per file, and the total size
of the rebuilt files against the originals. Uses ../shared/ay-corpus, or where
that is absent a generated corpus (corpus.py).

Usage: bench/stitch_round_trip.py [build/release/src] [rounds]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from corpus import ROOT, bench_inputs


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)


def taken_apart(folder, name):
    """The files tunsnip leaves, with the INI file's first line cut off."""
    files = {}
    for entry in sorted(os.listdir(folder)):
        if entry == name:
            continue
        with open(os.path.join(folder, entry), "rb") as f:
            content = f.read()
        if entry.endswith(".INI"):
            content = content[content.index(b"\r\n") + 2:]
        files[entry] = content
    return files


def main():
    programs = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "src"))
    tunsnip, tunstitch = os.path.join(programs, "tunsnip"), os.path.join(programs, "tunstitch")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    scratch = tempfile.mkdtemp(prefix="tunstitch-bench-")
    try:
        inputs, source = bench_inputs(scratch)
        for mode, options in (("with the original", []), ("--no-original", ["--no-original"])):
            times, held, taking_part, larger = [], 0, 0, 0
            original_bytes = rebuilt_bytes = 0
            for path in inputs:
                name = os.path.basename(path)
                ini = name[:name.rindex(".")] + ".INI"
                first, second = os.path.join(scratch, "first"), os.path.join(scratch, "second")
                os.mkdir(first)
                os.mkdir(second)
                shutil.copyfile(path, os.path.join(first, name))
                if run([tunsnip, name], first).returncode == 0:
                    taking_part += 1
                    out = os.path.join(second, name)
                    runs = []
                    for _ in range(rounds):
                        start = time.perf_counter_ns()
                        run([tunstitch, "-f", "-o", out] + options + [ini], first)
                        runs.append(time.perf_counter_ns() - start)
                    times.append(statistics.median(runs))
                    run([tunsnip, name], second)
                    if taken_apart(first, name) == taken_apart(second, name):
                        held += 1
                    size, rebuilt = os.path.getsize(path), os.path.getsize(out)
                    original_bytes += size
                    rebuilt_bytes += rebuilt
                    larger += rebuilt > size
                shutil.rmtree(first)
                shutil.rmtree(second)
            print("%s: %d files from %s; %d taken apart completely" % (mode, len(inputs), source, taking_part))
            print("  round trip held:        %d of %d" % (held, taking_part))
            print("  tunstitch per file:     median %.3f ms (%d rounds each)" % (statistics.median(times) / 1e6, rounds))
            print("  original files:         %d bytes" % original_bytes)
            print("  rebuilt files:          %d bytes (%.2f%%), %d larger than their original"
                  % (rebuilt_bytes, 100.0 * rebuilt_bytes / original_bytes, larger))
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""tunplay against libgme (bench/gme_render.cpp): the first song of 40 AY
files, 60 seconds each, stereo 16-bit at 44,100 Hz, to /dev/null, a process
a file. Rounds run the two in turn; prints each one's median time for all 40
files, the ratio, and tunplay's peak memory on the file it took longest over.

Usage: bench/play_vs_gme.py [build/release] [rounds]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from corpus import ROOT, bench_inputs


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    tunplay = os.path.join(build, "src", "tunplay")
    gme = os.path.join(build, "bench", "gme_render")
    probe = os.path.join(ROOT, "build", "dev", "tests", "peak_rss_probe")
    with tempfile.TemporaryDirectory() as scratch:
        inputs, source = bench_inputs(scratch)
        files = inputs[:40]
        print(f"{len(files)} files from {source}, 60 s each, {rounds} rounds")
        ours, theirs = [], []
        slowest = (0, None)
        # Each file a process of its own for both, so that both pay the same
        # start-up.
        for _ in range(rounds):
            mine = theirs_now = 0
            for path in files:
                seconds = timed([tunplay, "--song", "0", "--length", "60", "-o", "-", path])
                mine += seconds
                slowest = max(slowest, (seconds, path))
                theirs_now += timed([gme, "60", path])
            ours.append(mine)
            theirs.append(theirs_now)
        mine, gmes = statistics.median(ours), statistics.median(theirs)
        print(f"tunplay {mine * 1000:.0f} ms, libgme {gmes * 1000:.0f} ms (medians): "
              f"tunplay/libgme {mine / gmes:.2f}")
        if os.path.exists(probe):
            report = os.path.join(scratch, "rss")
            subprocess.run([probe, report, tunplay, "--song", "0", "--length", "60", "-o", "-",
                            slowest[1]], stdout=subprocess.DEVNULL, check=True)
            with open(report) as f:
                print(f"tunplay's peak memory on {os.path.basename(slowest[1])}: "
                      f"{int(f.read()) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()

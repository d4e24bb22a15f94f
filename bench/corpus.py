"""The AY files the benchmarks run over: ../shared/ay-corpus beside the
project, or where that is absent a generated corpus of similar sizes."""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(ROOT, "..", "shared", "ay-corpus")


def generated_corpus(folder, count=200):
    """AY files with 1 to 8 songs and blocks of 100 bytes to 40 KB, like real rips."""
    rng = random.Random(1)
    paths = []
    for n in range(count):
        songs = rng.randint(1, 8)
        data = bytes(rng.getrandbits(8) for _ in range(rng.randint(100, 40000)))
        # Header, song table, song data, points, one block list shared by all songs.
        table_at, data_at = 20, 20 + 4 * songs
        points_at = data_at + 14
        list_at = points_at + 6
        text_at = list_at + 8
        blob_at = text_at + 6
        out = bytearray(b"ZXAYEMUL\x03\x00\x00\x00")
        out += struct.pack(">hh", text_at - 12, text_at - 14)
        out += bytes([songs - 1, 0]) + struct.pack(">h", table_at - 18)
        for i in range(songs):
            entry = table_at + 4 * i
            out += struct.pack(">hh", text_at - entry, data_at - entry - 2)
        out += b"\x00\x01\x02\x03" + b"\x00" * 6 + struct.pack(">hh", points_at - data_at - 10, list_at - data_at - 12)
        out += struct.pack(">HHH", 0xFF00, 0, 0x8010)
        out += struct.pack(">HHh", 0x8000, len(data), blob_at - list_at - 4) + b"\x00\x00"
        out += b"bench\x00"
        out += data
        path = os.path.join(folder, "gen%03d.ay" % n)
        with open(path, "wb") as f:
            f.write(out)
        paths.append(path)
    return paths


def bench_inputs(scratch):
    """The input paths and where they come from; generates into `scratch` when needed."""
    if os.path.isdir(CORPUS):
        return sorted(os.path.join(CORPUS, f) for f in os.listdir(CORPUS)), CORPUS
    generated = os.path.join(scratch, "generated")
    os.mkdir(generated)
    return generated_corpus(generated), "a generated corpus"

#!/usr/bin/env python3
"""Benchmark of velkaro on large synthetic boards.

Generates a board (FILECFG.PRO, VELKARO.DEF, one directory and one FILES.BBS
per area, empty or sparse files), runs the program on it with a warm cache
and prints wall time, files per second and peak memory next to an I/O floor:
listing every directory with sizes and dates and reading every description
file once. Then runs a series of board sizes (the first N areas of the same
board) and prints the time per file for each.

The board is kept and reused while its parameters stay the same.

    python3 bench/bench.py --program build/velkaro [--areas 200 --files 2000]
        [--dir build/bench] [--sizes 10000,50000,...] [--save-outputs DIR]
"""

import argparse
import json
import os
import random
import resource
import shutil
import statistics
import struct
import subprocess
import sys
import time

RECORD_SIZE = 266
NEWDAYS = 7
DAY = 86400

WORDS = ("the utility program for your with new version shareware game "
         "adventure windows dos graphics sound blaster driver update patch "
         "archive text editor viewer fast small easy complete collection of "
         "files data tools disk copy backup modem terminal bbs door fido "
         "mailer tosser nodelist german english docs source pascal basic "
         "assembler compiler library fonts pictures music mod player tracker "
         "demo intro scene release registered fixes bugs").split()
EXTENSIONS = ("ZIP", "ZIP", "ZIP", "ARJ", "LZH", "RAR", "TXT", "EXE", "GIF", "DOC", "LHA")
NAME_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"


def words(rng, low, high):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(low, high)))


def filenames(rng, count):
    """Distinct 8.3 names; some are the start of another name (README and
    README.TXT, GAME.ZIP and GAME.ZIPX is impossible in 8.3, but GAME and
    GAME.ZIP are not)."""
    names = set()
    ordered = []
    while len(ordered) < count:
        stem = rng.choice(NAME_CHARS[:36]) + "".join(
            rng.choice(NAME_CHARS) for _ in range(rng.randint(2, 7)))
        if rng.random() < 0.04 and len(ordered) + 2 <= count:
            pair = [stem, stem + "." + rng.choice(EXTENSIONS)]
        elif rng.random() < 0.05:
            pair = [stem]
        else:
            pair = [stem + "." + rng.choice(EXTENSIONS)]
        for name in pair:
            if name not in names:
                names.add(name)
                ordered.append(name)
    return ordered[:count]


def continuation(rng):
    kind = rng.random()
    if kind < 0.55:
        return " " * rng.randint(13, 31) + words(rng, 3, 9)
    if kind < 0.75:
        return " +" + words(rng, 3, 9)
    if kind < 0.9:
        return "+" + words(rng, 3, 9)
    return "!" + words(rng, 2, 6)


def descriptionfile(rng, names, area):
    """The lines of an area's FILES.BBS, as bytes."""
    lines = [f"===== Area {area}: {words(rng, 2, 5)} =====".encode(), b""]
    order = list(names)
    rng.shuffle(order)
    for index, name in enumerate(order):
        if index % 150 == 0:
            lines += [b"", f"; --- {words(rng, 2, 6)} ---".encode(),
                      b"\xc4" * rng.randint(20, 60)]
        roll = rng.random()
        if roll < 0.10:
            continue  # no entry: the file gets the lost text
        shown = name
        if roll < 0.13:
            shown = name.lower()
        separator = " "
        if roll < 0.01:
            separator = "\t"
        head = shown + separator
        if rng.random() < 0.3:
            head += " " * (12 - len(shown)) + f"[{rng.randint(0, 99):02d}] "
        elif rng.random() < 0.5:
            head += " " * (12 - len(shown))
        if rng.random() < 0.01:
            text = words(rng, 50, 70)  # longer than 255 characters
        elif rng.random() < 0.02:
            text = ""  # name alone, description on the next line
        else:
            text = words(rng, 3, 10)
        lines.append((head + text).encode("cp437"))
        for _ in range(rng.choices((0, 1, 2, 3, 6), (35, 30, 20, 10, 5))[0]):
            lines.append(continuation(rng).encode())
        if rng.random() < 0.01:
            lines.append(b"  +" + words(rng, 2, 5).encode())  # ends the entry
        if rng.random() < 0.005:
            lines.append((shown + " " + words(rng, 3, 6)).encode())  # a second entry line
    ending = b"\r\n" if area % 7 else b"\n"
    body = ending.join(lines) + ending
    if area % 11 == 0:
        body += b"\x1a"
    return body


def arearecord(name, listpath, filepath, level, flags):
    def text(value):
        raw = value.encode("cp437")[:80]
        return raw + b"\0" * (80 - len(raw))
    record = text(name) + text(listpath) + text(filepath)
    record += struct.pack("<HI", level, flags) + b"\0" * 20
    assert len(record) == RECORD_SIZE
    return record


def dospath(hostpath):
    return hostpath.replace("/", "\\")


def areadir(board, area):
    return os.path.join(board, "areas", f"A{area:04d}")


def generate(board, areas, files, seed):
    params = {"areas": areas, "files": files, "seed": seed, "version": 1}
    stamp = os.path.join(board, "params.json")
    if os.path.exists(stamp):
        with open(stamp) as f:
            if json.load(f) == params:
                print(f"board: reusing {board}")
                return
    if os.path.exists(board):
        shutil.rmtree(board)
    print(f"board: generating {areas} areas of {files} files in {board} ...", flush=True)
    started = time.perf_counter()
    now = time.time()
    for area in range(1, areas + 1):
        rng = random.Random(seed * 100003 + area)
        directory = areadir(board, area)
        os.makedirs(directory)
        names = filenames(rng, files)
        for name in names:
            if rng.random() < 0.03:
                mtime = now - rng.uniform(0, NEWDAYS - 1) * DAY
            else:
                mtime = now - rng.uniform(NEWDAYS + 2, 3000) * DAY
            size = 0 if rng.random() < 0.2 else rng.randint(1, 3_000_000)
            fd = os.open(os.path.join(directory, name), os.O_CREAT | os.O_WRONLY, 0o644)
            if size:
                os.ftruncate(fd, size)
            os.utime(fd, (mtime, mtime))
            os.close(fd)
        with open(os.path.join(directory, "FILES.BBS"), "wb") as f:
            f.write(descriptionfile(rng, names, area))
    with open(stamp, "w") as f:
        json.dump(params, f)
    print(f"board: generated in {time.perf_counter() - started:.1f} s")


def writeconfig(board, areas):
    """A run folder for the first `areas` areas: its FILECFG.PRO and
    VELKARO.DEF. Returns the folder."""
    rundir = os.path.join(board, f"run-{areas}")
    os.makedirs(rundir, exist_ok=True)
    with open(os.path.join(rundir, "FILECFG.PRO"), "wb") as f:
        for area in range(1, areas + 1):
            directory = os.path.abspath(areadir(board, area))
            f.write(arearecord(f"Area_{area}_{'Uploads' if area % 2 else 'Tools'}",
                               dospath(directory + "/FILES.BBS"), dospath(directory + "/"),
                               10 * (area % 5), 1 << 31 if area % 3 else 1 << 30))
    with open(os.path.join(rundir, "VELKARO.DEF"), "w") as f:
        f.write("# benchmark board\n"
                "OUTPUT ALLFILES.TXT\n"
                "NEWFIL NEWFILES.TXT\n"
                "FILECFG FILECFG.PRO\n"
                "!FILEFLAGS Z\n"
                "FILEFLAGS -\n"
                "FILEACCESS 65535\n"
                f"NEWDAYS {NEWDAYS}\n"
                "LOSTTEXT --_no_description_--\n")
    return rundir


OUTPUTS = ("ALLFILES.TXT", "NEWFILES.TXT", "DUPELST.TXT", "fdsearch.ctl")


class Sample:
    """Wall seconds, CPU seconds (user and system; steadier than wall time on
    a busy machine) and peak resident kilobytes of one command."""

    def __init__(self, wall, cpu, peak):
        self.wall, self.cpu, self.peak = wall, cpu, peak


def timed(command, cwd, stdout):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    timefile = os.path.join(cwd, "time.out")
    usetime = os.path.exists("/usr/bin/time")
    if usetime:
        command = ["/usr/bin/time", "-f", "%M", "-o", timefile] + command
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if usetime:
        with open(timefile) as f:
            peak = int(f.read().split()[-1])
    else:
        peak = after.ru_maxrss
    return Sample(wall, cpu, peak)


def runprogram(program, rundir):
    for name in OUTPUTS:
        path = os.path.join(rundir, name)
        if os.path.exists(path):
            os.remove(path)
    with open(os.path.join(rundir, "console.txt"), "wb") as console:
        return timed([program, "VELKARO.DEF"], rundir, console)


def iofloor(board, areas, rundir):
    dirs = [areadir(board, area) for area in range(1, areas + 1)]
    script = ("find \"$@\" -printf '%s %T@ %p\\n' > /dev/null && "
              "for d in \"$@\"; do cat \"$d/FILES.BBS\"; done > /dev/null")
    return timed(["sh", "-c", script, "floor"] + dirs, rundir, subprocess.DEVNULL)


def median(samples):
    return statistics.median(samples)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default="build/velkaro")
    parser.add_argument("--dir", default="build/bench", help="where the board is kept")
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--files", type=int, default=2000, help="files per area")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=3, help="measured runs of the full board")
    parser.add_argument("--sizes", default="10000,50000,100000,200000,400000",
                        help="file counts of the series; empty for none")
    parser.add_argument("--save-outputs", metavar="DIR",
                        help="copy the full board's four output files there")
    parser.add_argument("--compare-outputs", metavar="DIR",
                        help="compare the full board's four output files with those in DIR "
                             "(saved the same day: the new-files list depends on the date)")
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}")
    board = os.path.abspath(args.dir)
    generate(board, args.areas, args.files, args.seed)
    total = args.areas * args.files

    rundir = writeconfig(board, args.areas)
    runprogram(program, rundir)  # warms the cache
    iofloor(board, args.areas, rundir)
    runs = [runprogram(program, rundir) for _ in range(args.repeat)]
    floors = [iofloor(board, args.areas, rundir) for _ in range(args.repeat)]
    wall = median(r.wall for r in runs)
    cpu = median(r.cpu for r in runs)
    peak = max(r.peak for r in runs)
    floor = median(f.wall for f in floors)
    floorcpu = median(f.cpu for f in floors)
    print(f"\nfull board: {args.areas} areas, {total} files, warm cache, median of {args.repeat}")
    print(f"  {'':9} {'wall s':>8} {'files/s':>10} {'cpu s':>8} {'peak MB':>8}")
    print(f"  velkaro   {wall:8.3f} {total / wall:10.0f} {cpu:8.3f} {peak / 1024:8.1f}")
    print(f"  I/O floor {floor:8.3f} {total / floor:10.0f} {floorcpu:8.3f}")
    print(f"  ratio     {wall / floor:8.2f} {'':10} {cpu / floorcpu:8.2f}")
    largest = max(os.path.getsize(os.path.join(areadir(board, a), "FILES.BBS"))
                  for a in range(1, args.areas + 1))
    print(f"  largest description file {largest / 1024 / 1024:.2f} MB")
    if args.save_outputs:
        os.makedirs(args.save_outputs, exist_ok=True)
        for name in OUTPUTS:
            shutil.copy(os.path.join(rundir, name), args.save_outputs)
        print(f"  outputs copied to {args.save_outputs}")
    if args.compare_outputs:
        for name in OUTPUTS:
            with open(os.path.join(rundir, name), "rb") as now, \
                 open(os.path.join(args.compare_outputs, name), "rb") as before:
                same = now.read() == before.read()
            print(f"  {name:13} {'identical' if same else 'DIFFERS'} to {args.compare_outputs}")

    sizes = [int(s) for s in args.sizes.split(",") if s.strip()]
    if sizes:
        print("\nseries (one run each, warm cache):")
        print(f"  {'files':>8} {'areas':>6} {'wall s':>9} {'us/file':>9} {'cpu us/file':>11} {'peak MB':>8}")
    for size in sizes:
        areas = max(1, min(args.areas, size // args.files))
        files = areas * args.files
        sample = runprogram(program, writeconfig(board, areas))
        print(f"  {files:>8} {areas:>6} {sample.wall:>9.3f} {sample.wall / files * 1e6:>9.2f} "
              f"{sample.cpu / files * 1e6:>11.2f} {sample.peak / 1024:>8.1f}", flush=True)


if __name__ == "__main__":
    main()

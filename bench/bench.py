#!/usr/bin/env python3
"""Benchmark of velkaro on large synthetic boards.

Generates a board (FILECFG.PRO, VELKARO.DEF, one directory and one FILES.BBS
per area, empty or sparse files) and times the program with a warm cache
against a floor: a small C program, built here, that does the least any
program writing these lists must do (reads every directory entry and its
status, reads every FILES.BBS whole, writes as many bytes as the program
wrote and syncs those of the files the program syncs), once with one
thread and once (`floor -2`) with two that share the lookups of a large
directory, as the program does. Runs of the program and of both floors
alternate, round after round, so that a change of the machine's load
meets all of them alike; the medians of each, the medians of the paired
ratios (wall time to each floor's, CPU time to the one-thread floor's)
with their spread and the program's peak memory are printed for the boards
of 120,000 and 400,000 files, followed by the time per file over a series
of board sizes (the first N areas of the same board).

The spread of a median is its 95% interval: the order statistics of the
paired ratios that a sign test leaves on either side. Rounds are added
(up to --max-repeat) until every deciding ratio's interval lies within
5% of its median, so that a change of 10% stands out of it. With
--baseline, a previous build takes its turn in every round, and each
case shows its figure beside the program's and their paired ratio, marked
"slower" or "faster" when the interval of that ratio leaves out 1.

The extreme boards follow: one area whose FILES.BBS is about 110 MB, one
folder of 300,000 files (of which 2000 are listed), 20,000 areas of 5 files
(against the floors likewise) and 30,000 of them with the web site (its
peak memory), and a run onto a listing of about 1 GB (its extra time over a
run onto no listing, against `wc -l` counting the same file). With
--zipper (velkaro_zipfixture), the zip copy of a listing of 30 MB is timed
against `gzip -6` on the same bytes. A table of the figures ends the run;
--quick runs only what it needs.

The boards are kept and reused while their parameters stay the same.

    python3 bench/bench.py --program build/velkaro [--areas 200 --files 2000]
        [--dir build/bench] [--repeat 9] [--max-repeat 31] [--sizes 10000,50000,...]
        [--bigdesc-mb 110] [--biglisting-mb 1024] [--bigfolder 300000]
        [--smallareas 20000,30000 --smallfiles 5] [--zipper ZIPFIXTURE --zip-mb 30]
        [--quick] [--baseline PREVIOUS]
        [--save-outputs DIR | --compare-outputs DIR]
"""

import argparse
import json
import math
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


def padded(rng, body, megabytes):
    """`body` cut into slices between which come entries of files that the
    directory doesn't hold, until the whole is about `megabytes` long, like
    the FILES.BBS of a CD-ROM collection that lists far more than the disk
    holds."""
    foreign = descriptionfile(rng, filenames(rng, 20000), 2)
    copies = max(1, int(megabytes * 1024 * 1024 // len(foreign)))
    lines = body.split(b"\n")
    step = -(-len(lines) // copies)
    pieces = []
    for copy in range(copies):
        pieces.append(foreign)
        pieces.append(b"\n".join(lines[copy * step:(copy + 1) * step]) + b"\n")
    return b"".join(pieces)


def generate(board, areas, files, seed, padmb=0):
    """The board's directories and FILES.BBS files; with `padmb`, each
    FILES.BBS is padded to about that many megabytes (see `padded`)."""
    params = {"areas": areas, "files": files, "seed": seed, "padmb": padmb, "version": 2}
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
        body = descriptionfile(rng, names, area)
        if padmb:
            body = padded(rng, body, padmb)
        with open(os.path.join(directory, "FILES.BBS"), "wb") as f:
            f.write(body)
    with open(stamp, "w") as f:
        json.dump(params, f)
    print(f"board: generated in {time.perf_counter() - started:.1f} s")


def writeconfig(board, areas, folder=None):
    """A run folder (by default run-<areas>) for the first `areas` areas: its
    FILECFG.PRO and VELKARO.DEF. Returns the folder."""
    rundir = os.path.join(board, folder or f"run-{areas}")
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
    """Wall seconds, CPU seconds (user and system) and peak resident
    kilobytes of one command."""

    def __init__(self, wall, cpu, peak):
        self.wall, self.cpu, self.peak = wall, cpu, peak


def timed(command, cwd, stdout, stdin=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    timefile = os.path.join(cwd, "time.out")
    usetime = os.path.exists("/usr/bin/time")
    if usetime:
        command = ["/usr/bin/time", "-f", "%M", "-o", timefile] + command
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=stdout, stderr=subprocess.DEVNULL, input=stdin, check=True)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if usetime:
        with open(timefile) as f:
            peak = int(f.read().split()[-1])
    else:
        peak = after.ru_maxrss
    return Sample(wall, cpu, peak)


def runprogram(program, rundir, listingsize=None, deffile="VELKARO.DEF"):
    """One run with no outputs present, or, with `listingsize`, onto the
    listing in the folder cut back to that many bytes."""
    for name in OUTPUTS:
        path = os.path.join(rundir, name)
        if listingsize is not None and name == OUTPUTS[0]:
            os.truncate(path, listingsize)
        elif os.path.exists(path):
            os.remove(path)
    with open(os.path.join(rundir, "console.txt"), "wb") as console:
        return timed([program, deffile], rundir, console)


def buildfloor(workdir):
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "floor.c")
    binary = os.path.join(workdir, "floor")
    compiler = shutil.which("cc") or shutil.which("gcc") or shutil.which("clang")
    if not compiler:
        sys.exit("no C compiler (cc) to build the floor")
    subprocess.run([compiler, "-O2", "-pthread", "-o", binary, source], check=True)
    return binary


class Board:
    """A run folder of the first `areas` areas of a generated board."""

    def __init__(self, label, board, areas, files):
        self.label, self.areas, self.files = label, areas, files
        self.rundir = writeconfig(board, areas)
        self.dirs = [areadir(board, area) for area in range(1, areas + 1)]


def runfloor(floor, board, outsizes, threads=1):
    """The floor on the board's directories (given on its standard input),
    with one thread or, with `threads` 2, two that take the status of a
    large directory's entries."""
    outdir = os.path.join(board.rundir, "floor-out")
    os.makedirs(outdir, exist_ok=True)
    command = [floor] + (["-2"] if threads == 2 else []) + [outdir]
    return timed(command + [str(size) for size in outsizes] + ["-"], board.rundir, subprocess.DEVNULL,
                 stdin="".join(d + "\n" for d in board.dirs).encode())


def outputsizes(rundir):
    return [os.path.getsize(os.path.join(rundir, name)) for name in OUTPUTS]


def median(values):
    return statistics.median(values)


# The most an interval may reach either side of its median, relative to it,
# for its rounds to be enough: half of the smallest change to be seen.
PRECISION = 0.05


class Ratio:
    """The median of paired ratios, one per round, and its 95% interval: the
    order statistics that a sign test leaves on either side, the k-th from
    each end for the largest k at which fewer than k of n values fall
    below the true median with a chance of at most 2.5% (the whole range
    when the rounds are too few for that)."""

    def __init__(self, values):
        ordered = sorted(values)
        n = len(ordered)
        k = 1
        while sum(math.comb(n, i) for i in range(k + 1)) / 2 ** n <= 0.025:
            k += 1
        self.median, self.low, self.high = median(ordered), ordered[k - 1], ordered[n - k]

    def precise(self):
        return self.low >= self.median * (1 - PRECISION) and self.high <= self.median * (1 + PRECISION)

    def verdict(self):
        """How a ratio of this build's figure to the previous build's reads."""
        if self.low > 1:
            return "slower"
        if self.high < 1:
            return "faster"
        return "same"

    def __str__(self):
        return f"{self.median:5.2f} ({self.low:.2f}-{self.high:.2f})"


def paired(values, to):
    return Ratio([v / t for v, t in zip(values, to)])


def rounds(turn, deciding, minimum, maximum):
    """Calls `turn`, one round of runs in turn, `minimum` times and then
    again until every Ratio that `deciding` returns is precise, at most
    `maximum` times in all. Returns the count of rounds."""
    done = 0
    while done < minimum or (done < maximum and not all(r.precise() for r in deciding())):
        turn()
        done += 1
    return done


class Figures:
    """The figures of the run, printed together at its end: a ratio's median
    and interval and, with a baseline, the previous build's median beside it
    and the paired ratio of the two with its verdict."""

    def __init__(self):
        self.rows = []

    def add(self, case, now, before=None, unit=""):
        """`now` and `before` are either the per-round values of a ratio, the
        same rounds for both, or single figures (a peak)."""
        self.rows.append((case, now, before, unit))

    def show(self):
        if not self.rows:
            return
        print("\nfigures (medians of paired runs in this run with their 95% intervals, or peaks):")
        width = max(len(case) for case, _, _, _ in self.rows)
        if any(before is not None for _, _, before, _ in self.rows):
            print(f"  {'':{width}}  {'velkaro':>19}  {'previous':>8}  {'velkaro / previous':>26}")
        for case, now, before, unit in self.rows:
            if isinstance(now, list):
                line = f"  {case:{width}}  {str(Ratio(now)):>19}"
                if before:
                    change = Ratio([n / b for n, b in zip(now, before)])
                    line += f"  {Ratio(before).median:8.2f}  {str(change):>19} {change.verdict():>6}"
            else:
                line = f"  {case:{width}}  {now:19.2f}"
                if before is not None:
                    line += f"  {before:8.2f}"
            print(line + unit)


FIGURES = Figures()


def againstfloor(program, floor, board, repeat, maximum, baseline=None):
    """Rounds of runs of the program, the one-thread floor and the
    two-thread floor (and of the `baseline` program, the previous build, if
    given) in turn, after one warm-up run of each, as many as `rounds`
    decides on the paired ratios; prints the medians, the ratios of the wall
    time to each floor's and of the CPU time (user and system) to the
    one-thread floor's with their intervals, and keeps their per-round
    values in `board.ratios` (and `board.previous`)."""
    if baseline:
        runprogram(baseline, board.rundir)
    runprogram(program, board.rundir)
    outsizes = outputsizes(board.rundir)
    runfloor(floor, board, outsizes)
    runfloor(floor, board, outsizes, 2)
    runs, ones, twos, previous = [], [], [], []

    def turn():
        if baseline:
            previous.append(runprogram(baseline, board.rundir))
        runs.append(runprogram(program, board.rundir))
        ones.append(runfloor(floor, board, outsizes))
        twos.append(runfloor(floor, board, outsizes, 2))

    def wall(s):
        return s.wall

    def cpu(s):
        return s.cpu

    def deciding():
        decide = [paired(map(wall, runs), map(wall, ones)), paired(map(cpu, runs), map(cpu, ones)),
                  paired(map(wall, runs), map(wall, twos))]
        if baseline:
            decide += [paired(map(wall, runs), map(wall, previous)), paired(map(cpu, runs), map(cpu, previous))]
        return decide

    count = rounds(turn, deciding, repeat, maximum)
    largest = max(os.path.getsize(os.path.join(d, "FILES.BBS")) for d in board.dirs)
    files = board.areas * board.files
    print(f"\n{board.label}: {board.areas} areas, {files} files, "
          f"largest FILES.BBS {largest / 1e6:.2f} MB, outputs {sum(outsizes) / 1e6:.1f} MB, "
          f"{count} rounds, load average {os.getloadavg()[0]:.2f}")
    print(f"  {'':9} {'wall s':>8} {'cpu s':>8} {'us/file':>8} {'peak MB':>8}")
    rows = [("velkaro", runs), ("previous", previous), ("floor", ones), ("floor -2", twos)]
    for name, samples in rows:
        if not samples:
            continue
        median_wall = median(s.wall for s in samples)
        print(f"  {name:9} {median_wall:8.3f} {median(s.cpu for s in samples):8.3f} "
              f"{median_wall / files * 1e6:8.2f} {max(s.peak for s in samples) / 1024:8.1f}")

    def ratios(of):
        return {"wall2": [r.wall / f.wall for r, f in zip(of, twos)],
                "wall1": [r.wall / f.wall for r, f in zip(of, ones)],
                "cpu1": [r.cpu / f.cpu for r, f in zip(of, ones)], "peak": max(s.peak for s in of) / 1024}

    board.ratios = ratios(runs)
    board.previous = ratios(previous) if previous else {}
    for name, of in (("velkaro", board.ratios), ("previous", board.previous)):
        if of:
            print(f"  {name:9} wall / two-thread floor's {Ratio(of['wall2'])}   "
                  f"wall / one-thread floor's {Ratio(of['wall1'])}   "
                  f"cpu / one-thread floor's {Ratio(of['cpu1'])}")
    if previous:
        for name, measure in (("wall", wall), ("cpu", cpu)):
            change = paired(map(measure, runs), map(measure, previous))
            print(f"  velkaro / previous, {name}: {change} {change.verdict()}")
    print("  (medians of the paired ratios, their 95% intervals in brackets)", flush=True)


def withsite(programs, board, repeat, maximum):
    """Rounds of paired runs without and with the web site (HTMLDIR), of
    each of `programs` (a program and its site's folder) in turn: with the
    site the previous run left, which a run that changes nothing keeps as it
    is; with the board's name (HTMLTITLE) changed from run to run, so that
    every page is new; and into an empty folder, emptied before each run as
    the four outputs are removed. Prints them and returns, per program, the
    per-round ratios of the first two to the run without the site and the
    peak memory in MB."""
    with open(os.path.join(board.rundir, "VELKARO.DEF")) as f:
        definition = f.read()
    cases = []
    for program, folder in programs:
        # Definition files of its own for each folder: a build's site need
        # not be one that another build takes over.
        names = {}
        for key, title in (("site", ""), ("renamed1", "HTMLTITLE Board one\n"),
                           ("renamed2", "HTMLTITLE Board two\n")):
            names[key] = f"{folder.upper()}-{key.upper()}.DEF"
            with open(os.path.join(board.rundir, names[key]), "w") as f:
                f.write(definition + f"HTMLDIR {folder}\n" + title)
        runprogram(program, board.rundir, deffile=names["site"])
        cases.append({"program": program, "www": os.path.join(board.rundir, folder), "defs": names,
                      "plain": [], "site": [], "renamed": [], "fresh": []})

    def turn():
        for case in cases:
            program, defs = case["program"], case["defs"]
            case["plain"].append(runprogram(program, board.rundir))
            case["site"].append(runprogram(program, board.rundir, deffile=defs["site"]))
            case["renamed"].append(runprogram(program, board.rundir,
                                              deffile=defs[f"renamed{len(case['renamed']) % 2 + 1}"]))
            runprogram(program, board.rundir, deffile=defs["site"])
            shutil.rmtree(case["www"])
            case["fresh"].append(runprogram(program, board.rundir, deffile=defs["site"]))

    def ratio(case, key):
        return [s.wall / p.wall for p, s in zip(case["plain"], case[key])]

    def deciding():
        decide = [Ratio(ratio(case, key)) for case in cases for key in ("site", "renamed")]
        if len(cases) > 1:
            decide += [Ratio([a / b for a, b in zip(ratio(cases[0], key), ratio(cases[1], key))])
                       for key in ("site", "renamed")]
        return decide

    count = rounds(turn, deciding, repeat, maximum)
    results = []
    for case in cases:
        pages = os.listdir(case["www"])
        print(f"\n{board.label} with the web site ({len(pages)} files in {os.path.basename(case['www'])}), "
              f"{count} rounds, load average {os.getloadavg()[0]:.2f}, {case['program']}")
        print(f"  without         {median(p.wall for p in case['plain']):8.3f} s")
        print(f"  with            {median(s.wall for s in case['site']):8.3f} s, ratio "
              f"{Ratio(ratio(case, 'site'))}, peak {max(s.peak for s in case['site']) / 1024:.1f} MB")
        print(f"  every page new  {median(s.wall for s in case['renamed']):8.3f} s, ratio "
              f"{Ratio(ratio(case, 'renamed'))}")
        print(f"  into no site    {median(s.wall for s in case['fresh']):8.3f} s, ratio "
              f"{Ratio(ratio(case, 'fresh'))}, peak {max(s.peak for s in case['fresh']) / 1024:.1f} MB",
              flush=True)
        peak = max(s.peak for s in case["site"] + case["renamed"] + case["fresh"]) / 1024
        results.append((ratio(case, "site"), ratio(case, "renamed"), peak))
    return results


def ontolisting(program, board, megabytes, repeat):
    """Runs onto a listing of about `megabytes` (copies of a first run's
    listing) against runs onto none, and `wc -l` on that listing."""
    ontodir = writeconfig(os.path.dirname(board.rundir), board.areas, f"run-{board.areas}-onto")
    fresh = board.rundir
    runprogram(program, fresh)
    with open(os.path.join(fresh, OUTPUTS[0]), "rb") as f:
        first = f.read()
    copies = max(1, int(megabytes * 1024 * 1024 // len(first)))
    big = os.path.join(ontodir, OUTPUTS[0])
    size = copies * len(first)
    if not os.path.exists(big) or os.path.getsize(big) < size:
        with open(big, "wb") as f:
            for _ in range(copies):
                f.write(first)
    del first
    os.truncate(big, size)
    runprogram(program, ontodir, size)
    onto, plain, counts = [], [], []
    for _ in range(repeat):
        onto.append(runprogram(program, ontodir, size))
        plain.append(runprogram(program, fresh))
        counts.append(timed(["wc", "-l", OUTPUTS[0]], ontodir, subprocess.DEVNULL))
    os.truncate(big, size)
    extra = median(o.wall - p.wall for o, p in zip(onto, plain))
    wc = median(c.wall for c in counts)
    print(f"\nrun onto a listing of {size / 1e6:.0f} MB ({copies} runs' parts), "
          f"{board.areas * board.files} files, {repeat} runs each")
    print(f"  onto the listing {median(o.wall for o in onto):8.3f} s, peak "
          f"{max(o.peak for o in onto) / 1024:.1f} MB")
    print(f"  onto none        {median(p.wall for p in plain):8.3f} s")
    print(f"  extra            {extra:8.3f} s (median of the paired differences)")
    print(f"  wc -l            {wc:8.3f} s")
    print(f"  extra / wc -l    {extra / wc:8.2f}", flush=True)
    return ontodir, size


def zipagainstgzip(zipper, board, megabytes, repeat):
    """The zip copy of a listing of about `megabytes` (copies of the board's
    listing) against gzip -6 on the same bytes, each written to a file."""
    with open(os.path.join(board.rundir, OUTPUTS[0]), "rb") as f:
        first = f.read()
    folder = os.path.join(os.path.dirname(board.rundir), "zip")
    os.makedirs(folder, exist_ok=True)
    listing = os.path.join(folder, OUTPUTS[0])
    copies = max(1, int(megabytes * 1024 * 1024 // len(first)))
    with open(listing, "wb") as f:
        for _ in range(copies):
            f.write(first)
    zipped, gzipped = [], []
    for _ in range(repeat):
        zipped.append(timed([zipper, listing, os.path.join(folder, "ALLFILES.ZIP")], folder, subprocess.DEVNULL))
        with open(os.path.join(folder, "ALLFILES.TXT.gz"), "wb") as out:
            gzipped.append(timed(["gzip", "-6", "-c", listing], folder, out))
    ratio = median(z.wall / g.wall for z, g in zip(zipped, gzipped))
    size = os.path.getsize(listing)
    print(f"\nzip copy of a listing of {size / 1e6:.0f} MB, {repeat} runs each")
    print(f"  zip      {median(z.wall for z in zipped):8.3f} s, "
          f"{os.path.getsize(os.path.join(folder, 'ALLFILES.ZIP')) / 1e6:.1f} MB")
    print(f"  gzip -6  {median(g.wall for g in gzipped):8.3f} s, "
          f"{os.path.getsize(os.path.join(folder, 'ALLFILES.TXT.gz')) / 1e6:.1f} MB")
    print(f"  zip / gzip -6 {ratio:8.2f} (median of the paired ratios)", flush=True)
    return ratio


def keepoutputs(rundir, saved, label, compare, listingfrom=0):
    """Saves the four outputs of the last run in saved/label, or compares them
    with those saved there; only the part from `listingfrom` on of the
    listing counts."""
    folder = os.path.join(saved, label)
    for name in OUTPUTS:
        with open(os.path.join(rundir, name), "rb") as f:
            if name == OUTPUTS[0]:
                f.seek(listingfrom)
            now = f.read()
        path = os.path.join(folder, name)
        if compare:
            with open(path, "rb") as f:
                same = f.read() == now
            print(f"  {label:14} {name:13} {'identical' if same else 'DIFFERS'}")
        else:
            os.makedirs(folder, exist_ok=True)
            with open(path, "wb") as f:
                f.write(now)


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default="build/velkaro")
    parser.add_argument("--dir", default="build/bench", help="where the boards are kept")
    parser.add_argument("--areas", type=int, default=200)
    parser.add_argument("--files", type=int, default=2000, help="files per area")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--repeat", type=int, default=9,
                        help="rounds of paired runs per board, at least")
    parser.add_argument("--max-repeat", type=int, default=31,
                        help="rounds of paired runs per board at most, added while a deciding "
                             "ratio's 95%% interval reaches further than 5%% from its median")
    parser.add_argument("--boards", default="120000,400000",
                        help="file counts of the boards timed against the floor")
    parser.add_argument("--sizes", default="10000,50000,120000,200000,400000",
                        help="file counts of the time-per-file series; empty for none")
    parser.add_argument("--bigdesc-mb", type=float, default=110,
                        help="size of the one FILES.BBS of the extreme board; 0 for none")
    parser.add_argument("--biglisting-mb", type=float, default=1024,
                        help="size of the listing run onto; 0 for none")
    parser.add_argument("--bigfolder", type=int, default=300000,
                        help="files in the one folder of the board of one area; 0 for none")
    parser.add_argument("--smallareas", default="20000,30000",
                        help="areas of the board of small areas: those timed against the floor, "
                             "and those run with the web site; empty for none")
    parser.add_argument("--smallfiles", type=int, default=5, help="files per small area")
    parser.add_argument("--zipper", metavar="ZIPFIXTURE",
                        help="velkaro_zipfixture, to time the zip copy of a listing against gzip -6")
    parser.add_argument("--zip-mb", type=float, default=30, help="size of the listing zipped")
    parser.add_argument("--baseline", metavar="PROGRAM",
                        help="a previous build, run in turn with the program in every round, "
                             "its figures beside the program's with their paired ratio")
    parser.add_argument("--quick", action="store_true",
                        help="the cases of the table at the end only: "
                             "no 400,000 files, no series, no listing of 1 GB")
    outputs = parser.add_mutually_exclusive_group()
    outputs.add_argument("--save-outputs", metavar="DIR",
                         help="keep the four outputs of every board there")
    outputs.add_argument("--compare-outputs", metavar="DIR",
                         help="compare the four outputs of every board with those kept in DIR "
                              "(kept the same day: the new-files list depends on the date)")
    args = parser.parse_args()
    if args.quick:
        args.boards, args.sizes, args.biglisting_mb = "120000", "", 0
    args.max_repeat = max(args.max_repeat, args.repeat)

    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}")
    root = os.path.abspath(args.dir)
    main = os.path.join(root, "board")
    generate(main, args.areas, args.files, args.seed)
    os.makedirs(root, exist_ok=True)
    floor = buildfloor(root)
    print(f"machine: {os.cpu_count()} cores, load average "
          + " ".join(f"{x:.2f}" for x in os.getloadavg()))
    saved = args.save_outputs or args.compare_outputs
    baseline = os.path.abspath(args.baseline) if args.baseline else None

    def figure(board, case, key, unit=""):
        FIGURES.add(case, board.ratios[key], board.previous.get(key), unit)

    def programs(folder):
        """The program and the baseline, each with a site folder of its own."""
        return [(program, folder)] + ([(baseline, folder + "-previous")] if baseline else [])

    def boardof(files, label):
        areas = max(1, min(args.areas, files // args.files))
        return Board(label, main, areas, args.files)

    for index, files in enumerate(int(s) for s in args.boards.split(",") if s.strip()):
        board = boardof(files, f"board of {files}")
        againstfloor(program, floor, board, args.repeat, args.max_repeat, baseline)
        figure(board, f"{files} files: wall / two-thread floor's", "wall2")
        figure(board, f"{files} files: wall / one-thread floor's", "wall1")
        figure(board, f"{files} files: cpu / one-thread floor's", "cpu1")
        if index == 0:
            sites = withsite(programs("www"), board, args.repeat, args.max_repeat)
            before = sites[1] if baseline else (None, None)
            FIGURES.add(f"{files} files with the web site, unchanged: wall / without", sites[0][0], before[0])
            FIGURES.add(f"{files} files with the web site, every page new: wall / without",
                        sites[0][1], before[1])
        if index == 0 and args.zipper:
            FIGURES.add(f"zip of a listing of {args.zip_mb:g} MB: wall / gzip -6's",
                        zipagainstgzip(os.path.abspath(args.zipper), board, args.zip_mb, args.repeat))
        if saved:
            keepoutputs(board.rundir, saved, f"files-{files}", bool(args.compare_outputs))

    sizes = [int(s) for s in args.sizes.split(",") if s.strip()]
    if sizes:
        print("\ntime per file (median of 3 runs each; a run's fixed cost weighs most on small boards):")
        print(f"  {'files':>8} {'areas':>6} {'wall s':>9} {'us/file':>9} {'cpu us/file':>11} {'peak MB':>8}"
              f" {'floor us/file':>13} {'ratio':>6}")
    for size in sizes:
        board = boardof(size, "series")
        samples = [runprogram(program, board.rundir) for _ in range(3)]
        outsizes = outputsizes(board.rundir)
        floors = [runfloor(floor, board, outsizes) for _ in range(3)]
        files = board.areas * board.files
        wall = median(s.wall for s in samples)
        floorwall = median(f.wall for f in floors)
        print(f"  {files:>8} {board.areas:>6} {wall:>9.3f} {wall / files * 1e6:>9.2f} "
              f"{median(s.cpu for s in samples) / files * 1e6:>11.2f} "
              f"{max(s.peak for s in samples) / 1024:>8.1f} {floorwall / files * 1e6:>13.2f} "
              f"{wall / floorwall:>6.2f}", flush=True)

    if args.bigdesc_mb:
        bigboard = os.path.join(root, "bigdesc")
        generate(bigboard, 1, args.files, args.seed, args.bigdesc_mb)
        board = Board("one big FILES.BBS", bigboard, 1, args.files)
        againstfloor(program, floor, board, args.repeat, args.max_repeat, baseline)
        figure(board, f"one FILES.BBS of {args.bigdesc_mb:g} MB: wall / one-thread floor's", "wall1")
        if saved:
            keepoutputs(board.rundir, saved, "bigdesc", bool(args.compare_outputs))

    if args.bigfolder:
        folderboard = os.path.join(root, "bigfolder")
        generate(folderboard, 1, args.bigfolder, args.seed)
        board = Board("one big folder", folderboard, 1, args.bigfolder)
        againstfloor(program, floor, board, args.repeat, args.max_repeat, baseline)
        figure(board, f"one folder of {args.bigfolder} files: wall / two-thread floor's", "wall2")
        figure(board, f"one folder of {args.bigfolder} files: peak memory", "peak", " MB")
        if saved:
            keepoutputs(board.rundir, saved, "bigfolder", bool(args.compare_outputs))

    small = [int(s) for s in args.smallareas.split(",") if s.strip()]
    if small:
        smallboard = os.path.join(root, "smallareas")
        generate(smallboard, max(small), args.smallfiles, args.seed)
        board = Board("small areas", smallboard, small[0], args.smallfiles)
        againstfloor(program, floor, board, args.repeat, args.max_repeat, baseline)
        figure(board, f"{small[0]} areas of {args.smallfiles} files: wall / one-thread floor's", "wall1")
        figure(board, f"{small[0]} areas of {args.smallfiles} files: peak memory", "peak", " MB")
        if saved:
            keepoutputs(board.rundir, saved, f"areas-{small[0]}", bool(args.compare_outputs))
        if len(small) > 1:
            board = Board("small areas", smallboard, small[1], args.smallfiles)
            # Its peak memory only: three rounds show it.
            sites = withsite(programs("www"), board, 3, 3)
            before = sites[1][2] if baseline else None
            FIGURES.add(f"{small[1]} areas with the web site: peak memory", sites[0][2], before, " MB")
            if saved:
                keepoutputs(board.rundir, saved, f"site-areas-{small[1]}", bool(args.compare_outputs))

    if args.biglisting_mb:
        board = boardof(120000, "onto")
        ontodir, size = ontolisting(program, board, args.biglisting_mb, args.repeat)
        if saved:
            runprogram(program, ontodir, size)
            keepoutputs(ontodir, saved, "onto-listing", bool(args.compare_outputs), size)
            os.truncate(os.path.join(ontodir, OUTPUTS[0]), size)

    FIGURES.show()


if __name__ == "__main__":
    main()

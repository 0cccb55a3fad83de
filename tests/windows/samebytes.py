#!/usr/bin/env python3
"""The Windows build writes what the Linux build writes, byte for byte.

Runs the Linux program and the Windows program (under Wine) twice each on
copies of one board, the second run appending to the listing and
fdsearch.ctl, and compares the four outputs and the web site file by file:
on the demo board and on a few generated boards.

    python3 tests/windows/samebytes.py --linux build --windows build-windows
        [--wine wine] [--work build-windows/samebytes]

Wine's prefix comes from WINEPREFIX as usual. Exit status 0 when every file
is the same, 1 otherwise.
"""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import bench  # noqa: E402  (the board generator)

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        sys.stdout.write(result.stdout.decode("cp437"))
        raise SystemExit(f"{' '.join(command)} in {cwd}: exit status {result.returncode}")


def alltree(folder):
    """Every file under `folder`, relative, but for the lock files."""
    names = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name != ".velkaro-lock":
                names.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(names)


def compare(label, board, outputs, programs, work):
    """Runs both programs twice on copies of `board` (run in `board`'s
    folder `rundir`) and compares `outputs` (relative to the copies)."""
    copies = {}
    for name, command in programs.items():
        copy = os.path.join(work, f"{label}-{name}")
        if os.path.exists(copy):
            shutil.rmtree(copy)
        shutil.copytree(board, copy, symlinks=True)
        for _ in range(2):
            run(command, copy)
        copies[name] = copy
    linux, windows = copies["linux"], copies["windows"]
    differ = []
    for output in outputs:
        a, b = os.path.join(linux, output), os.path.join(windows, output)
        if os.path.isdir(a):
            if alltree(a) != alltree(b):
                differ.append(f"{output}: {alltree(a)} against {alltree(b)}")
                continue
            differ += [f"{output}/{name}" for name in alltree(a)
                       if not filecmp.cmp(os.path.join(a, name), os.path.join(b, name), shallow=False)]
        elif not os.path.exists(b) or not filecmp.cmp(a, b, shallow=False):
            differ.append(output)
    print(f"{label}: {'the same' if not differ else 'DIFFERENT: ' + ', '.join(differ)}")
    return not differ


def demoboard(linux, work):
    """The demo board as demo/run-demo.sh makes it (after its first run)."""
    bindir = os.path.join(work, "demo-bin")
    os.makedirs(bindir, exist_ok=True)
    for program in ("velkaro", "velkaro-areas"):
        link = os.path.join(bindir, program)
        if not os.path.lexists(link):
            os.symlink(os.path.join(linux, program), link)
    run(["sh", os.path.join(SOURCE, "demo", "run-demo.sh"), bindir], work)
    return os.path.join(bindir, "demo-run")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--linux", default="build", help="build folder of the Linux programs")
    parser.add_argument("--windows", default="build-windows", help="build folder of the Windows programs")
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--work", help="scratch folder (default: WINDOWS/samebytes)")
    args = parser.parse_args()
    linux = os.path.abspath(args.linux)
    windows = os.path.abspath(args.windows)
    work = os.path.abspath(args.work or os.path.join(windows, "samebytes"))
    os.makedirs(work, exist_ok=True)

    same = True
    demo = demoboard(linux, work)
    same &= compare("demo", demo,
                    ["drive_c/lists/FILES.TXT", "drive_c/lists/NEWFILES.TXT", "DUPELST.TXT", "fdsearch.ctl",
                     "drive_c/WWW/FILES"],
                    {"linux": [os.path.join(linux, "velkaro"), "VELKARO.DEF"],
                     "windows": [args.wine, os.path.join(windows, "velkaro.exe"), "VELKARO.DEF"]}, work)
    for seed, areas, files in ((1, 12, 150), (2, 30, 40), (3, 3, 2100)):
        board = os.path.join(work, f"generated-{seed}")
        bench.generate(board, areas, files, seed)
        rundir = bench.writeconfig(board, areas, "run")
        # The area records name the directories by their absolute Linux
        # paths, which Wine finds on its drive Z: when run from there.
        same &= compare(f"generated-{seed}", rundir, list(bench.OUTPUTS),
                        {"linux": [os.path.join(linux, "velkaro"), "VELKARO.DEF"],
                         "windows": [args.wine, os.path.join(windows, "velkaro.exe"), "VELKARO.DEF"]}, work)
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())

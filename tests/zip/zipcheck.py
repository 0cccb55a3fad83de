#!/usr/bin/env python3
"""Checks the zip copies of the lists as their readers get them.

Lists of several kinds (empty, one line, code page 437 boxes with CR LF and
a Ctrl-Z, a listing of megabytes, bytes that don't compress) are zipped
with velkaro_zipfixture, and each zip must open with Python's zipfile,
hold one member named as the list, dated by the run, whose bytes are the
list's, in the plain form PKUNZIP reads (deflate, version 2.0 made on
MS-DOS, no data descriptor, no zip64, no extra fields), and pass
`unzip -t` where unzip is installed.

Python 3 standard library only.
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import zipfile


def lists():
    rng = random.Random(1)
    box = "\u2554" + "\u2550" * 75 + "\u2557\r\n\u2551 Total Files: 12       \u00e4\u00f6\u00fc \u2551\r\n"
    words = "the utility program for your with new version shareware game archive".split()
    listing, size = [], 0
    while size < 6 * 1024 * 1024:
        listing.append("%-12s %9d 126-12-%02d  %s\r\n" % (
            "FILE%05d.ZIP" % len(listing), rng.randrange(1 << 24), rng.randrange(1, 29),
            " ".join(rng.choice(words) for _ in range(8))))
        size += len(listing[-1])
    return [
        ("EMPTY.TXT", b""),
        ("ONE.TXT", b"one line\r\n"),
        ("FILES.TXT", (box * 40).encode("cp437") + b"\x1a"),
        ("ALLFILES.TXT", "".join(listing).encode("cp437")),
        ("NOISE.BIN", rng.randbytes(300000)),
    ]


def check(fixture, folder, name, data, failures):
    listpath = os.path.join(folder, name)
    zippath = os.path.join(folder, name.rsplit(".", 1)[0] + ".ZIP")
    with open(listpath, "wb") as f:
        f.write(data)
    subprocess.run([fixture, listpath, zippath, name, "2026-12-18"], check=True)

    def expect(ok, what):
        if not ok:
            failures.append("%s: %s" % (name, what))

    with zipfile.ZipFile(zippath) as archive:
        expect(archive.testzip() is None, "a member's CRC is wrong")
        infos = archive.infolist()
        expect([i.filename for i in infos] == [name], "members %r" % [i.filename for i in infos])
        info = infos[0]
        expect(archive.read(name) == data, "the member's bytes differ from the list's")
        expect(info.date_time == (2026, 12, 18, 0, 0, 0), "dated %r" % (info.date_time,))
        expect(info.compress_type == zipfile.ZIP_DEFLATED, "not deflated")
        expect(info.create_system == 0 and info.create_version == 20, "not made on MS-DOS by version 2.0")
        expect(info.extract_version == 20, "needs version %d" % info.extract_version)
        expect(info.flag_bits == 0, "flags %#x (a data descriptor or UTF-8 name)" % info.flag_bits)
        expect(info.extra == b"", "extra fields (zip64?)")
    with open(zippath, "rb") as f:
        raw = f.read()
    # The local header holds the sums itself, as PKUNZIP reads them.
    crc, compressed, size = struct.unpack("<III", raw[14:26])
    expect(raw[:4] == b"PK\x03\x04", "no local header first")
    expect((crc, size) == (info.CRC, len(data)) and compressed == info.compress_size,
           "the local header's sums %r" % ((crc, compressed, size),))
    if shutil.which("unzip"):
        tested = subprocess.run(["unzip", "-t", zippath], capture_output=True, text=True)
        expect(tested.returncode == 0, "unzip -t: " + tested.stdout + tested.stderr)
    print("%-13s %9d bytes, zip %8d" % (name, len(data), len(raw)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--fixture", required=True, help="the velkaro_zipfixture program")
    parser.add_argument("--out", required=True, help="folder for the lists and their zips")
    args = parser.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    failures = []
    for name, data in lists():
        check(args.fixture, args.out, name, data, failures)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

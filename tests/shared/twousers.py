#!/usr/bin/env python3
"""Two sysops, one shared folder: what one local user can do to the other.

Runs the program as two unprivileged users (setpriv, so it needs root; the
test is skipped otherwise) who share a group and a folder for their lists
(mode 2775, or 1777 for the sticky case), each with a board and a
definition file of their own:

1. both run in turn, each with the umask 022 that leaves the other no
   write access: the second run takes the folder's lock that the first
   one made (a lock needs reading only) and completes;
2. the second user plants a journal for the first user's listing, which
   would cut it to nothing: the first user's run refuses it, names it and
   changes nothing;
3. in a sticky folder the second user plants links at the names the first
   user's run creates (the lock, the journal) pointing at the first user's
   own files: nothing is written through them.

    python3 tests/shared/twousers.py --program build/velkaro --areas build/velkaro-areas
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
GROUP = 100
FIRST, SECOND = 2101, 2102


def runas(uid, args, cwd):
    """The program run as `uid` in `cwd` with umask 022; (status, output)."""
    command = ["setpriv", f"--reuid={uid}", f"--regid={GROUP}", "--clear-groups", "--", "sh", "-c",
               'umask 022 && exec "$@"', "sh"] + args
    done = subprocess.run(command, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, (done.stdout + done.stderr).decode("cp437")


def board(root, uid, shared, areas):
    """A board of one area for `uid`, its lists in `shared`; its folder."""
    home = os.path.join(root, f"user{uid}")
    files = os.path.join(home, "c", "FILES")
    os.makedirs(files)
    with open(os.path.join(files, "TOOL.ZIP"), "wb") as out:
        out.write(b"x" * 100)
    with open(os.path.join(files, "FILES.BBS"), "wb") as out:
        out.write(b"TOOL.ZIP A tool\r\n")
    with open(os.path.join(home, "areas.txt"), "w") as out:
        out.write("name Tools\nlistpath C:\\FILES\\FILES.BBS\nfilepath C:\\FILES\\\nlevel 0\nflags A\n")
    subprocess.run([areas, "build", os.path.join(home, "areas.txt"), os.path.join(home, "c", "FILECFG.PRO")],
                   check=True, capture_output=True)
    with open(os.path.join(home, "VELKARO.DEF"), "w") as out:
        out.write(f"OUTPUT {shared}/LIST{uid}.TXT\r\nNEWFIL {shared}/NEW{uid}.TXT\r\nFILECFG C:\\FILECFG.PRO\r\n"
                  "!FILEFLAGS -\r\nFILEFLAGS -\r\nFILEACCESS 100\r\nNEWDAYS 10\r\nLOSTTEXT none\r\n"
                  "DRIVE_C c\r\nLOCKWAIT 5\r\n")
    for folder, _, names in os.walk(home):
        os.chown(folder, uid, GROUP)
        for name in names:
            os.chown(os.path.join(folder, name), uid, GROUP)
    return home


def check(condition, what, results):
    print(("ok   " if condition else "FAIL ") + what)
    results.append(condition)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--areas", required=True)
    options = parser.parse_args()
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        print("needs root and setpriv: skipped")
        return SKIP
    results = []
    root = tempfile.mkdtemp(prefix="velkaro-twousers-")
    os.chmod(root, 0o755)
    try:
        # A copy the two users can run wherever the build is.
        program = os.path.join(root, "velkaro")
        shutil.copy(options.program, program)
        os.chmod(program, 0o755)
        shared = os.path.join(root, "shared")
        os.mkdir(shared)
        os.chown(shared, 0, GROUP)
        os.chmod(shared, 0o2775)
        first = board(root, FIRST, shared, options.areas)
        second = board(root, SECOND, shared, options.areas)

        status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
        check(status == 0, "the first user's run completes", results)
        status, said = runas(SECOND, [program, "VELKARO.DEF"], second)
        check(status == 0, "the second user's run takes the shared lock and completes: " + said[-200:], results)
        mode = os.stat(os.path.join(shared, ".velkaro-lock")).st_mode
        check(mode & 0o040 != 0, "the lock file is readable by the group", results)

        listing = os.path.join(shared, f"LIST{FIRST}.TXT")
        with open(listing, "rb") as read:
            before = read.read()
        journal = listing + ".velkaro-journal"
        with open(journal, "w") as planted:
            planted.write(f"velkaro journal 2\nappend 0 0 {listing}\nend\n")
        os.chown(journal, SECOND, GROUP)
        status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
        check(status == 1, "a journal that the other user planted ends the run", results)
        check("Das Journal " + journal in said and "belongs to another user" in said,
              "the message names the journal and why: " + said[-300:], results)
        with open(listing, "rb") as read:
            check(read.read() == before, "the listing keeps its bytes", results)
        os.remove(journal)

        # A sticky folder: the other user plants links to the first user's
        # own files at the names the run creates.
        sticky = os.path.join(root, "sticky")
        os.mkdir(sticky)
        os.chmod(sticky, 0o1777)
        victim = os.path.join(first, "authorized_keys")
        with open(victim, "w") as out:
            out.write("the first user's key\n")
        os.chown(victim, FIRST, GROUP)
        definition = os.path.join(first, "VELKARO.DEF")
        with open(definition) as read:
            text = read.read().replace(shared, sticky)
        with open(definition, "w") as out:
            out.write(text)
        for name in (f"LIST{FIRST}.TXT.velkaro-journal", ".velkaro-lock"):
            link = os.path.join(sticky, name)
            if os.path.lexists(link):
                os.remove(link)  # the lock the run before made
            os.symlink(victim, link)
            os.lchown(link, SECOND, GROUP)
            status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
            check(status == 1, f"a link planted at {name} ends the run: " + said[-200:], results)
            with open(victim) as read:
                check(read.read() == "the first user's key\n", f"nothing is written through {name}", results)
            os.remove(link)
        status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
        check(status == 0, "without the links the run completes: " + said[-200:], results)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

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
   own files: nothing is written through them;
4. the second user plants links at the first user's outputs, pointing at
   the first user's secrets: the run ends before anything changes and names
   the link and its owner;
5. while the first user's run holds its lock (seen in /proc/locks), the
   second user swaps its staged part for a link to the first user's
   secret: the secret never reaches the listing;
6. the lock file is removed while a run holds it and a second run starts:
   no part is lost, no commit undone under a run's feet;
7. a file of the second user at the first user's new-files list in a
   sticky folder is refused run after run, and leaves nothing behind.

    python3 tests/shared/twousers.py --program build/velkaro --areas build/velkaro-areas
"""

import argparse
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile

SKIP = 77
GROUP = 100
FIRST, SECOND = 2101, 2102


def command(uid, args):
    return ["setpriv", f"--reuid={uid}", f"--regid={GROUP}", "--clear-groups", "--", "sh", "-c",
            'umask 022 && exec "$@"', "sh"] + args


def runas(uid, args, cwd):
    """The program run as `uid` in `cwd` with umask 022; (status, output)."""
    done = subprocess.run(command(uid, args), cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, (done.stdout + done.stderr).decode("cp437")


def startas(uid, args, cwd):
    return subprocess.Popen(command(uid, args), cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def holdslock(lockfile):
    """Whether some process holds a flock on `lockfile`, as /proc/locks
    tells."""
    try:
        inode = os.stat(lockfile).st_ino
    except FileNotFoundError:
        return False
    with open("/proc/locks") as locks:
        for line in locks:
            words = line.split()
            if len(words) > 5 and words[1] == "FLOCK" and words[5].split(":")[-1] == str(inode):
                return True
    return False


def waitforlock(process, lockfile):
    """Waits until the run holds its lock, and stops it there (SIGSTOP), so
    that what is done to its folder before it goes on (`resume`) is done
    under its feet every time; False when it ended first."""
    while process.poll() is None:
        if holdslock(lockfile):
            os.kill(process.pid, signal.SIGSTOP)
            return True
    return False


def waitforname(process, folder, matches):
    """Waits until a name that `matches` is in `folder` and stops the run
    there; the name, or None when the run ended first."""
    while process.poll() is None:
        for name in os.listdir(folder):
            if matches(name):
                os.kill(process.pid, signal.SIGSTOP)
                return name
    return None


def resume(process):
    os.kill(process.pid, signal.SIGCONT)


def linesright(listing):
    """Whether every contents entry of every part names the line of its
    area's title."""
    with open(listing, "rb") as read:
        lines = read.read().split(b"\r\n")
    entries = [(line, int(line.rstrip()[-6:-1])) for line in lines if line.rstrip().endswith(b"=") and b" ...." in line]
    return all(0 < number <= len(lines) and b"Tools" in lines[number - 1] for line, number in entries)


def plantlink(target, at, uid):
    """A link of `uid` to `target` put at `at` in one rename, over whatever
    is there."""
    spare = at + ".planted"
    os.symlink(target, spare)
    os.lchown(spare, uid, GROUP)
    os.rename(spare, at)


def retarget(home, old, new):
    """Points the outputs of the definition file in `home` from `old` to `new`."""
    definition = os.path.join(home, "VELKARO.DEF")
    with open(definition) as read:
        text = read.read()
    with open(definition, "w") as out:
        out.write(text.replace(old, new))


def secretof(home, uid):
    secret = os.path.join(home, "secret")
    with open(secret, "w") as out:
        out.write("SECRET-OF-THE-FIRST-USER\n")
    os.chown(secret, uid, GROUP)
    os.chmod(secret, 0o600)
    return secret


def parts(listing):
    """How many parts the listing holds: each has one contents heading."""
    with open(listing, "rb") as read:
        return read.read().count(b"INHALTSVERZEICHNIS")


def board(root, uid, shared, areas):
    """A board of one area for `uid`, its lists in `shared`; its folder."""
    home = os.path.join(root, f"user{uid}")
    files = os.path.join(home, "c", "FILES")
    os.makedirs(files)
    with open(os.path.join(files, "TOOL.ZIP"), "wb") as out:
        out.write(b"x" * 100)
    with open(os.path.join(files, "FILES.BBS"), "wb") as out:
        out.write(b"TOOL.ZIP A tool\r\n")
        # Enough files that a run lasts a while for the races below.
        for number in range(3000):
            name = f"F{number:05d}.ZIP"
            with open(os.path.join(files, name), "wb") as blank:
                blank.write(b"x")
            out.write(name.encode() + b" A file\r\n")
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


def attacks(program, first, shared, sticky, secret, results):
    """What the second user does to the first one's outputs in the shared
    folder: links at their names, a swapped staged part, a removed lock."""
    listing = os.path.join(shared, f"LIST{FIRST}.TXT")
    newfiles = os.path.join(shared, f"NEW{FIRST}.TXT")
    lockfile = os.path.join(shared, ".velkaro-lock")

    for target, at in ((secret, newfiles), (os.path.join(first, ".bashrc"), listing)):
        with open(target, "a"):
            pass
        with open(target, "rb") as read:
            before = read.read()
        mode = os.stat(target).st_mode
        saved = at + ".saved"
        os.rename(at, saved)
        plantlink(target, at, SECOND)
        status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
        check(status == 1 and f"der Verweis {at} geh" in said and f"rt {SECOND}, " in said,
              f"a link of the other user at {os.path.basename(at)} ends the run, named with its owner: "
              + said[-300:], results)
        with open(target, "rb") as read:
            check(read.read() == before and os.stat(target).st_mode == mode,
                  f"{os.path.basename(target)} keeps its bytes and mode", results)
        os.remove(at)
        os.rename(saved, at)

    # The staged part swapped for a link to the secret while the run is
    # stopped once it made it.
    for attempt in range(3):
        run = startas(FIRST, [program, "VELKARO.DEF"], first)
        part = waitforname(run, shared, lambda name: name.startswith(f".LIST{FIRST}.TXT.") and name.endswith("-part"))
        if part:
            plantlink(secret, os.path.join(shared, part), SECOND)
            resume(run)
        said = run.communicate()[0].decode("cp437", "replace")
        with open(listing, "rb") as read:
            check(part and b"SECRET-OF-THE-FIRST-USER" not in read.read(),
                  "a staged part swapped for a link to a secret never brings it into the listing: " + said[-200:],
                  results)
    for name in os.listdir(shared):
        if name.endswith(".velkaro-part"):
            os.remove(os.path.join(shared, name))

    # The lists' folder renamed once the run holds its lock, and a link to
    # the first user's own folder put in its place. The run takes its
    # locks in the order of the folders' identities: the listing goes into
    # a folder that comes after the new-files list's, whose lock this test
    # holds, so that the run is still waiting there, holding the other,
    # when the folder is swapped.
    made = [os.path.join(shared, name) for name in ("one", "two")]
    for folder in made:
        os.makedirs(folder)
        os.chown(folder, SECOND, GROUP)
        os.chmod(folder, 0o2775)
    made.sort(key=lambda folder: os.stat(folder).st_ino)
    sub = os.path.join(shared, "sub")
    gate = os.path.join(shared, "gate")
    os.rename(made[0], sub)
    os.rename(made[1], gate)
    docs = os.path.join(first, "docs")
    os.makedirs(docs)
    kept = os.path.join(docs, f"NEW{FIRST}.TXT")
    with open(kept, "w") as out:
        out.write("the first user's own notes\n")
    os.chown(kept, FIRST, GROUP)
    retarget(first, f"{shared}/NEW", f"{sub}/NEW")
    retarget(first, f"{shared}/LIST", f"{gate}/LIST")
    held = os.open(os.path.join(gate, ".velkaro-lock"), os.O_RDONLY | os.O_CREAT, 0o644)
    fcntl.flock(held, fcntl.LOCK_EX)
    run = startas(FIRST, [program, "VELKARO.DEF"], first)
    swapped = waitforlock(run, os.path.join(sub, ".velkaro-lock"))
    if swapped:
        os.rename(sub, sub + ".moved")
        plantlink(docs, sub, SECOND)
    os.close(held)
    resume(run)
    said = run.communicate()[0].decode("cp437", "replace")
    check(swapped and run.returncode == 1, "a lists' folder swapped for a link during the run ends it: "
          + said[-300:], results)
    with open(kept) as read:
        check(read.read() == "the first user's own notes\n", "the first user's own file keeps its bytes", results)
    check(sorted(os.listdir(docs)) == [f"NEW{FIRST}.TXT"], f"nothing is left beside it: {os.listdir(docs)}",
          results)
    moved = [name for name in os.listdir(sub + ".moved") if name != ".velkaro-lock"]
    check(not moved, f"nor in the folder it held, now moved: {moved}", results)
    retarget(first, f"{sub}/NEW", f"{shared}/NEW")
    retarget(first, f"{gate}/LIST", f"{shared}/LIST")

    # The lock file removed while a run holds it; a second run started then.
    for attempt in range(3):
        before = parts(listing)
        one = startas(FIRST, [program, "VELKARO.DEF"], first)
        stopped = waitforlock(one, lockfile)
        if stopped:
            # Every lock it holds: the shared folder's and its working
            # folder's (DUPELST.TXT).
            for folder in (shared, first):
                os.remove(os.path.join(folder, ".velkaro-lock"))
        two = startas(FIRST, [program, "VELKARO.DEF"], first)
        two.wait()
        if stopped:
            resume(one)
        said = [process.communicate()[0].decode("cp437", "replace") for process in (one, two)]
        done = [process.returncode for process in (one, two)]
        check(parts(listing) - before == done.count(0),
              f"with the lock removed, every run that completes adds its part and no other does: {done} "
              + said[0][-200:] + "||" + said[1][-600:], results)
        check(not os.path.exists(listing + ".velkaro-journal"), "no journal stays behind", results)
        check(linesright(listing), "every contents entry names its area's line", results)

    # A file of the other user at the new-files list's name in a sticky
    # folder: refused every time, with nothing left behind.
    foreign = os.path.join(sticky, f"NEW{FIRST}.TXT")
    if os.path.exists(foreign):
        os.remove(foreign)
    with open(foreign, "w") as out:
        out.write("the other user's\n")
    os.chown(foreign, SECOND, GROUP)
    retarget(first, shared, sticky)
    for attempt in range(3):
        status, said = runas(FIRST, [program, "VELKARO.DEF"], first)
        check(status == 1, "a foreign file at the new-files list in a sticky folder is refused: " + said[-200:], results)
    strays = [name for name in os.listdir(sticky) if ".velkaro-" in name and name != ".velkaro-lock"]
    check(not strays, f"no backup or temporary file stays: {strays}", results)
    retarget(first, sticky, shared)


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
        retarget(first, shared, sticky)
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
        retarget(first, sticky, shared)

        secret = secretof(first, FIRST)
        attacks(program, first, shared, sticky, secret, results)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Kill test: a run of velkaro adds its whole part to the outputs or nothing.

Kills runs of the program with SIGKILL at random moments on a large
generated board (bench.py's generator, about 100,000 files) and checks what
each killed run left in the four outputs: the listing, the new-files list,
DUPELST.TXT and fdsearch.ctl, and in its web site (HTMLDIR www, unless
--no-site), whose every page is changed between iterations so that a kill
shows which pages a run put in place. Without a journal left the site is
wholly as before or wholly as after, as the lists are; after the follow-up
run it is the site a run gives.

Method. The state is prepared once: a normal run creates the four outputs,
then a Ctrl-Z is put at the end of the listing and of fdsearch.ctl, as DOS
tools leave them. Every iteration then
  1. reads the four outputs (the state "before");
  2. runs the program normally on that state (the reference run), checks
     that it appended one whole part, and keeps its outputs (the state
     "complete") and its wall time;
  3. writes the "before" bytes back into the four files, so the killed run
     starts from exactly the state the reference run started from;
  4. starts the program and kills it after a delay: a uniform fraction of
     the reference run's wall time, in [0, 1] for two thirds of the kills
     and in [0.9, 1] for the others, so that some land in the commit at the
     end of the run (the delay may also outlast the run);
  5. compares every output with "before" and "complete" byte for byte. The
     killed run and the reference run start from the same bytes, so a
     complete killed run must give exactly the reference bytes: the line
     numbers in the part depend on the listing's line count, and this way
     they are the same. Without a journal left beside the listing, the four
     outputs are all unchanged or all complete. A kill inside the commit
     leaves a journal, which the next run uses to undo the half-done
     commit; then an output may also be half done: the listing or
     fdsearch.ctl as before less its final Ctrl-Z (and with the line end
     added to an unterminated listing), followed by a beginning of the
     reference part;
  6. runs the program normally again (the follow-up run, which also undoes a
     half-done commit) and checks that no temporary file (*.velkaro-part,
     -new, -journal, -old) is left, and that the outputs are the state
     before the follow-up run (after undoing: "before") plus one more run:
     byte for byte the reference state when that is "before"; after a
     complete killed run the lists equal the reference lists, fdsearch.ctl
     gets the reference lines again and the listing one whole part that
     differs from the reference part in nothing but its numbers.
The state left by the follow-up run is the next iteration's state, with
changes that the sysop's other tools could make as well: a line is added to
the new-files list and DUPELST.TXT, which a run writes anew with the same
bytes every time on the same day, so that "before" and "complete" differ
and a kill shows which of them a list holds; on odd iterations
a final Ctrl-Z is put back on the listing and fdsearch.ctl, every fourth
iteration with the listing's last line end taken away; and once the listing
holds more than --max-parts parts it is set back to the prepared one-part
listing, which keeps the file small and its line numbers within the seven
digits that a contents entry has room for.

    python3 bench/killtest.py [--program build-kill/velkaro]
        [--dir build-kill/killboard] [--iterations 20] [--seed N] [--no-site]

Prints one row per iteration and exits non-zero if any check fails.
"""

import argparse
import os
import random
import shutil
import re
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (the board generator)

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CTRLZ = b"\x1a"
LISTING, NEWFILES, CATALOGUE, SEARCH = bench.OUTPUTS
TEMPORARY_SUFFIXES = (".velkaro-part", ".velkaro-new", ".velkaro-journal", ".velkaro-old", ".velkaro-copy")
SITE = "www"  # the web site's folder in the run folder, with --site
SITEOWN = (".velkaro-lock",)
JOURNAL = LISTING + ".velkaro-journal"
HEADING = (b"\r\n\r\n\xda" + b"\xc4" * 76 + b"\xbf\r\n"
           b"\xb3 INHALTSVERZEICHNIS" + b" " * 51 + b"=Line=\xb3\r\n"
           b"\xc0" + b"\xc4" * 76 + b"\xd9\r\n\r\n")
CREDIT = b"Created with VELKARO - Proboard Version 1.0\r\n"


def readoutputs(rundir):
    state = {}
    for name in bench.OUTPUTS:
        with open(os.path.join(rundir, name), "rb") as f:
            state[name] = f.read()
    return state


def writeoutputs(rundir, state):
    for name, data in state.items():
        with open(os.path.join(rundir, name), "wb") as f:
            f.write(data)
            os.fsync(f.fileno())


def temporaries(rundir):
    names = [name for name in os.listdir(rundir) if name.endswith(TEMPORARY_SUFFIXES)]
    site = os.path.join(rundir, SITE)
    if os.path.isdir(site):
        names += [SITE + "/" + name for name in os.listdir(site) if name.endswith(TEMPORARY_SUFFIXES)]
    return sorted(names)


def readsite(rundir):
    """The site's files but the lock and temporaries, as one value."""
    site = os.path.join(rundir, SITE)
    if not os.path.isdir(site):
        return {}
    state = {}
    for name in os.listdir(site):
        if name not in SITEOWN and not name.endswith(TEMPORARY_SUFFIXES):
            with open(os.path.join(site, name), "rb") as f:
                state[name] = f.read()
    return state


def writesite(rundir, state):
    site = os.path.join(rundir, SITE)
    if not os.path.isdir(site):
        return
    for name in os.listdir(site):
        if name not in SITEOWN and name not in state:
            os.remove(os.path.join(site, name))
    for name, data in state.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(data)


def appendbase(text, addlineend):
    """What an append keeps of `text`: all but a final Ctrl-Z, and for the
    listing a line end after an unterminated last line."""
    if text.endswith(CTRLZ):
        text = text[:-1]
    if addlineend and text.rstrip(b"\r") and not text.rstrip(b"\r").endswith(b"\n"):
        text += b"\r\n"
    return text


def wholepart(part):
    """Why `part` is not one whole part of a complete run, or None."""
    if not part.startswith(HEADING):
        return "does not start with the contents heading"
    if not part.endswith(CREDIT):
        return "does not end with the credit line"
    if part.count(HEADING) != 1:
        return f"holds {part.count(HEADING)} contents headings"
    if b"#####" in part:
        return "has a placeholder left"
    return None


def numbersaside(part):
    # A line number of six or seven digits runs over the "=" and the blank
    # after a contents entry's five-digit field.
    part = re.sub(rb"=[0-9]{5}(?:[0-9]{2}|[0-9] |= )\r\n", b"=0= \r\n", part)
    return re.sub(rb"[0-9]+", b"0", part)


def firstdifference(a, b):
    limit = min(len(a), len(b))
    for start in range(0, limit, 1 << 16):
        end = min(start + (1 << 16), limit)
        if a[start:end] != b[start:end]:
            return next(i for i in range(start, end) if a[i] != b[i])
    return limit


def describe(name, got, wanted):
    at = firstdifference(got, wanted)
    return (f"{name}: {len(got)} bytes, expected {len(wanted)}; first difference at {at}: "
            f"got {got[max(0, at - 16):at + 32]!r}, expected {wanted[max(0, at - 16):at + 32]!r}")


def startrun(program, rundir):
    return subprocess.Popen([program, "VELKARO.DEF"], cwd=rundir,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def normalrun(program, rundir):
    started = time.perf_counter()
    code = startrun(program, rundir).wait()
    if code != 0:
        sys.exit(f"a normal run in {rundir} ended with status {code}")
    return time.perf_counter() - started


def killedrun(program, rundir, delay):
    """Starts the program, kills it after `delay` seconds unless it ended
    before; returns how it ended."""
    process = startrun(program, rundir)
    time.sleep(delay)
    if process.poll() is None:
        process.kill()
    code = process.wait()
    return "killed" if code == -signal.SIGKILL else f"exit {code}"


class Iteration:
    def __init__(self, before, complete):
        self.before, self.complete = before, complete
        self.problems = []

    def keptbase(self, name):
        return appendbase(self.before[name], name == LISTING)

    def addition(self, name):
        """What the reference run appended to a file that it appends to."""
        return self.complete[name][len(self.keptbase(name)):]

    def outcome(self, name, got, journal):
        if got == self.before[name]:
            return "unchanged"
        if got == self.complete[name]:
            return "complete"
        if journal and name in (LISTING, SEARCH):
            base = self.keptbase(name)
            if got.startswith(base) and self.addition(name).startswith(got[len(base):]):
                return "half"
        self.problems.append(describe(name, got, self.complete[name]))
        return "BAD"


def checkreference(before, complete):
    """The reference run must itself append one whole part and the
    search lines."""
    listingbase = appendbase(before[LISTING], True)
    if not complete[LISTING].startswith(listingbase):
        sys.exit("the reference run changed the listing before its part:\n"
                 + describe(LISTING, complete[LISTING][:len(listingbase)], listingbase))
    why = wholepart(complete[LISTING][len(listingbase):])
    if why:
        sys.exit(f"the reference run's part {why}")
    if not complete[SEARCH].startswith(appendbase(before[SEARCH], False)):
        sys.exit("the reference run changed fdsearch.ctl before its lines")


def checkfollowup(rundir, iteration, killstate, killcomplete):
    """Checks the state after the follow-up run; returns the problems.
    `killcomplete`: the killed run's commit was done, so the follow-up run
    appends to `killstate` rather than to "before"."""
    problems = []
    left = temporaries(rundir)
    if left:
        problems.append(f"follow-up run left {', '.join(left)}")
    now = readoutputs(rundir)
    complete = iteration.complete
    if not killcomplete:
        for name in bench.OUTPUTS:
            if now[name] != complete[name]:
                problems.append("after follow-up: " + describe(name, now[name], complete[name]))
        return problems
    for name in (NEWFILES, CATALOGUE):
        if now[name] != complete[name]:
            problems.append("after follow-up: " + describe(name, now[name], complete[name]))
    wanted = appendbase(killstate[SEARCH], False) + iteration.addition(SEARCH)
    if now[SEARCH] != wanted:
        problems.append("after follow-up: " + describe(SEARCH, now[SEARCH], wanted))
    base = appendbase(killstate[LISTING], True)
    if not now[LISTING].startswith(base):
        problems.append("after follow-up, listing changed before the new part: "
                        + describe(LISTING, now[LISTING][:len(base)], base))
        return problems
    part = now[LISTING][len(base):]
    why = wholepart(part)
    if why:
        problems.append(f"after follow-up, the listing's new part {why}")
    elif numbersaside(part) != numbersaside(iteration.addition(LISTING)):
        problems.append("after follow-up, the new part differs from the reference part in more "
                        "than its numbers: " + describe(LISTING, numbersaside(part),
                                                       numbersaside(iteration.addition(LISTING))))
    return problems


def dressup(rundir, number, prepared, maxparts):
    """The changes between iterations described at the top; returns the
    listing's ending as a short label."""
    state = readoutputs(rundir)
    listing, search = state[LISTING], state[SEARCH]
    if listing.count(HEADING) > maxparts:
        listing = prepared
    if number % 2 == 1:
        if number % 4 == 3 and listing.endswith(b"\r\n"):
            listing = listing[:-2]
        if not listing.endswith(CTRLZ):
            listing += CTRLZ
        if not search.endswith(CTRLZ):
            search += CTRLZ
    marker = f"(list kept from before iteration {number})\r\n".encode()
    site = readsite(rundir)
    writesite(rundir, {name: data + marker if not name.startswith(".") else data for name, data in site.items()})
    writeoutputs(rundir, {LISTING: listing, SEARCH: search, NEWFILES: state[NEWFILES] + marker,
                          CATALOGUE: state[CATALOGUE] + marker})
    ending = "^Z" if listing.endswith(CTRLZ) else "CRLF"
    if not appendbase(listing, False).endswith(b"\n"):
        ending = "no EOL+" + ending
    return f"{listing.count(HEADING)}p {ending}"


def prepare(program, rundir, site):
    for name in bench.OUTPUTS + tuple(temporaries(rundir)):
        if os.path.exists(os.path.join(rundir, name)):
            os.remove(os.path.join(rundir, name))
    shutil.rmtree(os.path.join(rundir, SITE), ignore_errors=True)
    if site:
        with open(os.path.join(rundir, "VELKARO.DEF"), "a") as f:
            f.write(f"HTMLDIR {SITE}\n")
    normalrun(program, rundir)
    state = readoutputs(rundir)
    prepared = state[LISTING] + CTRLZ
    writeoutputs(rundir, {LISTING: prepared, SEARCH: state[SEARCH] + CTRLZ})
    return prepared


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(REPO, "build-kill", "velkaro"))
    parser.add_argument("--dir", default=os.path.join(REPO, "build-kill", "killboard"),
                        help="where the board is kept")
    parser.add_argument("--areas", type=int, default=50)
    parser.add_argument("--files", type=int, default=2000, help="files per area")
    parser.add_argument("--iterations", type=int, default=20)
    parser.add_argument("--seed", type=int, help="for the delays; default: from the clock")
    parser.add_argument("--max-parts", type=int, default=4,
                        help="set the listing back to one part when it holds more")
    parser.add_argument("--no-site", dest="site", action="store_false",
                        help="without the web site (HTMLDIR), which is written by default")
    args = parser.parse_args()

    program = os.path.abspath(args.program)
    if not os.access(program, os.X_OK):
        sys.exit(f"no program at {program}")
    board = os.path.abspath(args.dir)
    bench.generate(board, args.areas, args.files, 1)
    rundir = bench.writeconfig(board, args.areas)
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    fractions = [rng.uniform(0.9, 1.0) if i % 3 == 2 else rng.uniform(0.0, 1.0)
                 for i in range(args.iterations)]
    rng.shuffle(fractions)
    print(f"board: {args.areas * args.files} files, run folder {rundir}, seed {seed}")

    prepared = prepare(program, rundir, args.site)
    print(f"{'it':>3} {'before':<14} {'ref s':>6} {'delay s':>8} {'%run':>5} {'ended':<7} "
          f"{'left after kill':<21} {'listing':<9} {'newfil':<9} {'dupelst':<9} {'fdsearch':<9} "
          + (f"{'site':<9} " if args.site else "") + f"{'follow-up':<9} strays after follow-up")
    failures = 0
    for number, fraction in enumerate(fractions, 1):
        label = dressup(rundir, number, prepared, args.max_parts)
        before = readoutputs(rundir)
        beforesite = readsite(rundir)
        wall = normalrun(program, rundir)
        complete = readoutputs(rundir)
        completesite = readsite(rundir)
        if temporaries(rundir):
            sys.exit(f"the reference run left {', '.join(temporaries(rundir))}")
        checkreference(before, complete)
        iteration = Iteration(before, complete)
        writeoutputs(rundir, before)
        writesite(rundir, beforesite)

        delay = fraction * wall
        ended = killedrun(program, rundir, delay)
        left = temporaries(rundir)
        killstate = readoutputs(rundir)
        journal = JOURNAL in left
        outcomes = {name: iteration.outcome(name, killstate[name], journal) for name in bench.OUTPUTS}
        if args.site:
            killsite = readsite(rundir)
            outcomes[SITE] = ("unchanged" if killsite == beforesite else
                              "complete" if killsite == completesite else "mixed")
            if outcomes[SITE] == "mixed" and not journal:
                iteration.problems.append("no journal left, yet the site is a mix of old and new pages")
        if not journal and len(set(outcomes.values())) > 1:
            iteration.problems.append("no journal left, yet the outputs are a mix of "
                                      + ", ".join(f"{n} {o}" for n, o in outcomes.items()))

        # A journal makes the follow-up run undo the commit, however far it got.
        killcomplete = not journal and all(outcome == "complete" for outcome in outcomes.values())
        normalrun(program, rundir)
        strays = ", ".join(temporaries(rundir)) or "none"
        followup = checkfollowup(rundir, iteration, killstate, killcomplete)
        if args.site and readsite(rundir) != completesite:
            followup.append("after follow-up, the site is not the one a run gives")
        shortleft = ",".join(suffix[len(".velkaro-"):] for suffix in TEMPORARY_SUFFIXES
                             if any(name.endswith(suffix) for name in left)) or "-"
        print(f"{number:>3} {label:<14} {wall:>6.3f} {delay:>8.3f} {100 * fraction:>5.1f} {ended:<7} "
              f"{shortleft:<21} " + " ".join(f"{outcome:<9}" for outcome in outcomes.values())
              + f" {'ok' if not followup else 'BAD':<9} {strays}", flush=True)
        for problem in iteration.problems + followup:
            print(f"    iteration {number}: {problem}")
            if left:
                print(f"    left after the kill: {', '.join(left)}")
        if iteration.problems or followup:
            failures += 1
    print(f"{args.iterations - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

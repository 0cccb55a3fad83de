#!/usr/bin/env python3
"""Checks the web site of the file list as its readers get it.

A board full of hostile texts (markup, scripts, entities, javascript: links,
control characters, code page 437 boxes and accents) is rendered with
velkaro_sitefixture, then:

  json     files.json is parsed strictly and must hold exactly the board.
  feed     new.xml is parsed strictly as XML and must be an Atom feed of
           exactly the board's new files, with the same ids when the board is
           rendered again.
  browser  headless Chromium, driven over WebDriver on 127.0.0.1, opens the
           pages from file:// and checks from the DOM that every file has its
           row, that every board text shows as the plain text it is, that
           nothing from the board runs or styles the page, and that the
           filter hides and shows rows; with scripts off, that every row
           shows. Then, served over HTTP on 127.0.0.1, the index's search of
           every file, as typed and from the address (?q=), and an area page
           opened with ?q=. Screenshots of the index (also with a search) and
           two area pages at phone and desktop width go to OUT/screenshots.
  demo     the demo board is run with velkaro (demo/run-demo.sh), and the
           browser checks that every file of DUPELST.TXT, the catalogue of
           the listed files, has its row on its area's page, under the
           area's name, and that the filter works there; new.xml must hold
           the files of NEWFILES.TXT, the new-files list, under their areas;
           an area whose folder is taken away stays on the index, marked as
           not available.

Without chromium and chromedriver the browser check exits 77 (skipped).
Python 3 standard library only.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET

SKIPPED = 77
LOST = b"No description"
PWNED = "pwned"  # what a hostile script would set the title to


def hostile_board():
    """Areas in listing order: (number, name, files); a file is
    (name, size, (year, month, day), new, description lines), texts in code
    page 437 bytes."""
    t = b"document.title='" + PWNED.encode() + b"'"
    return [
        (1, b"<script>" + t + b"</script>Uploads & <b>more</b>", [
            (b"SCRIPT.ZIP", 1024, (1994, 5, 12), True, [b"<script>" + t + b"</script>"]),
            (b"IMG.ZIP", 20480, (1995, 1, 2), False,
             [b"<img src=x onerror=\"" + t + b"\">", b"<svg onload=\"" + t + b"\"></svg>"]),
            (b"LINK.ZIP", 333, (2001, 9, 30), False,
             [b"<a href=\"javascript:" + t + b"\">click me</a>", b"javascript:" + t]),
            (b"ENTITY.ZIP", 7, (2023, 12, 24), True,
             [b"&lt;script&gt;" + t + b"&lt;/script&gt; &amp;amp; &#60;b&#62; &quot;"]),
            (b"BOX.ZIP", 123456, (2024, 4, 30), True,
             [b"\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb",
              b"\xba \x8e\x99\x9a \x84\x94\x81 \xe1 \xba  Caf\x82 ma\xa4ana",
              b"\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc  \xb0\xb1\xb2 \xfb"]),
            (b"<i>X</i>.ZIP", 1, (1990, 2, 3), False, [b"a file name with markup"]),
            (b"\"><svg onload=" + t + b">", 2, (1990, 2, 3), False, [b"a file name that closes an attribute"]),
            (b"STYLE.ZIP", 3, (1991, 3, 4), False,
             [b"<style>body{display:none}</style>",
              b"<meta http-equiv=\"refresh\" content=\"0;url=javascript:" + t + b"\">",
              b"<base href=\"javascript:/\"><iframe src=\"javascript:" + t + b"\"></iframe>"]),
            (b"CTRL.ZIP", 4, (1992, 6, 7), True, [b"bell\x07 escape\x1b[31mred tab\there"]),
            (b"LOST.ZIP", 5, (1993, 8, 9), False, [LOST]),
            (UTF8NAME, 6, (2024, 5, 2), True, [b"a name the host holds in UTF-8, with a blank"]),
        ]),
        (5, b"Games \x84\x94\x81", [
            (b"DOOM19S.ZIP", 2283924, (1995, 5, 25), False,
             [b"DOOM v1.9 shareware - the classic first-person", b"shooter from id Software; 4 MB RAM, 386 or", b"better"]),
            (b"KEEN1.ZIP", 317651, (1991, 12, 14), False, [b"Commander Keen 1: Marooned on Mars"]),
            (b"TYRIAN.ZIP", 3108934, (2024, 4, 28), True,
             [b"Tyrian 2000 - vertical shoot 'em up, now", b"freeware. Needs a VGA card and 4 MB"]),
            (b"NETHACK.ZIP", 1045876, (2024, 5, 1), True, [b"NetHack 3.6 for DOS"]),
            (b"SCORCH.ZIP", 187213, (1992, 3, 9), False, [LOST]),
            (b"CDROM.ISO", 123456789012, (2024, 5, 2), True, [b"a size as wide as a board's totals get"]),
        ]),
        (12, b"Empty_area", []),
    ]


# The host's names are bytes: one that is UTF-8 shows as it is.
UTF8NAME = "M\u00dcSLI KORN.ZIP".encode()
# Where the site and the files are served; files without an address have
# no link.
SITE = "https://bbs.example.org/files/"
URLS = {b"SCRIPT.ZIP": "https://files.example.org/c/up/SCRIPT.ZIP",
        b"<i>X</i>.ZIP": "https://files.example.org/c/up/%3Ci%3EX%3C%2Fi%3E.ZIP",
        UTF8NAME: "https://files.example.org/c/up/M%C3%9CSLI%20KORN.ZIP",
        b"TYRIAN.ZIP": "https://files.example.org/c/games/TYRIAN.ZIP?from=list&x=1"}

RUNDATE = (2024, 5, 3)
BOARDNAME = b"<script>document.title='" + PWNED.encode() + b"'</script>The \x84rger & <b>Co</b> BBS #1"
ATOM = "{http://www.w3.org/2005/Atom}"


def text(raw):
    """A board text as a page shows it: code page 437, with control
    characters other than the tab shown as U+FFFD."""
    return "".join(c if c == "\t" or (c >= " " and c != "\x7f") else "\ufffd" for c in raw.decode("cp437"))


def nametext(raw):
    """A file's name as a page shows it: UTF-8 where it is UTF-8 and not
    ASCII, otherwise code page 437."""
    try:
        if not raw.isascii():
            return raw.decode("utf-8")
    except UnicodeDecodeError:
        pass
    return text(raw)


def plain(shown):
    """Text as the search takes it: letter case and runs of white space,
    line breaks among them, don't count."""
    return re.sub(r"\s+", " ", shown).strip().lower()


def titled(title):
    return title + " - " + text(BOARDNAME)


def grouped(count):
    return "{:,}".format(count)


def sizetext(count):
    """A size as the pages show it: 812 bytes, 2.3 MB, 85 KB; units of 1024."""
    if count < 1024:
        return "%d byte%s" % (count, "" if count == 1 else "s")
    units = ["KB", "MB", "GB", "TB", "PB"]
    at, unit = 0, 1024
    while at < len(units) - 1 and count >= unit * 1024:
        at, unit = at + 1, unit * 1024
    tenths = (count * 10 + unit // 2) // unit
    if tenths < 100:
        return "%d.%d %s" % (tenths // 10, tenths % 10, units[at])
    whole = (count + unit // 2) // unit
    if whole >= 1024 and at < len(units) - 1:
        return "1.0 " + units[at + 1]
    return "%d %s" % (whole, units[at])


def sizetitle(count):
    return grouped(count) + " bytes" if count >= 1024 else ""


def write_board(path):
    with open(path, "w") as out:
        out.write("date %d %d %d\n" % RUNDATE)
        out.write("board %s\n" % BOARDNAME.hex())
        out.write("site %s\n" % SITE.encode().hex())
        for number, name, files in hostile_board():
            out.write("area %d %s\n" % (number, name.hex()))
            for fname, size, (y, m, d), new, lines in files:
                out.write("file %d %d %d %d %d %s\n" % (size, y, m, d, int(new), fname.hex()))
                if fname in URLS:
                    out.write("url %s\n" % URLS[fname].encode().hex())
                for line in lines:
                    out.write("line %s\n" % line.hex())


def render(tool, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    board = os.path.join(out, "board.txt")
    write_board(board)
    site = os.path.join(out, "site")
    subprocess.run([tool, board, site], check=True)
    return site


class Checks:
    def __init__(self):
        self.failed = 0
        self.passed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL:", what)

    def equal(self, got, want, what):
        self.check(got == want, "%s: got %r, want %r" % (what, got, want))

    def finish(self):
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def check_json(site, checks):
    with open(os.path.join(site, "files.json"), "rb") as f:
        raw = f.read()
    checks.check(b"<" not in raw and b">" not in raw, "files.json holds no raw < or >")
    data = json.loads(raw.decode("utf-8"))  # strict: raw control characters fail
    board = hostile_board()
    want_areas = []
    for number, name, files in board:
        want_areas.append({
            "number": number, "name": name.decode("cp437"), "page": "area-%d.html" % number,
            "files": [dict({"name": nametext(f[0])}, **({"url": URLS[f[0]]} if f[0] in URLS else {}),
                           size=f[1], date="%04d-%02d-%02d" % f[2], new=f[3],
                           description=[line.decode("cp437") for line in f[4]]) for f in files],
        })
    allfiles = [f for _, _, files in board for f in files]
    checks.equal(data.get("version"), 1, "version")
    checks.equal(data.get("date"), "%04d-%02d-%02d" % RUNDATE, "date")
    checks.equal(data.get("totals"), {"files": len(allfiles), "bytes": sum(f[1] for f in allfiles),
                                      "new": sum(1 for f in allfiles if f[3])}, "totals")
    checks.equal(data.get("areas"), want_areas, "areas")
    for name in os.listdir(site):
        with open(os.path.join(site, name), "rb") as f:
            try:
                f.read().decode("utf-8")
                checks.check(True, name)
            except UnicodeDecodeError as e:
                checks.check(False, "%s is not UTF-8: %s" % (name, e))


UUID_URN = re.compile(r"urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
RFC3339_DAY = re.compile(r"\d{4}-(0[1-9]|1[0-2])-(0[1-9]|[12]\d|3[01])T00:00:00Z$")


def atom_entries(raw, checks, what, site=""):
    """The entries of an Atom feed as (title, link, updated, content),
    after the checks every feed must pass; parsed strictly, so a character
    that XML forbids fails. `site` is the site's address, which the feed's
    own links begin with."""
    checks.check(raw.startswith(b'<?xml version="1.0" encoding="utf-8"?>\n'), what + " XML declaration")
    feed = ET.fromstring(raw)
    checks.equal(feed.tag, ATOM + "feed", what + " root")
    ids = [feed.findtext(ATOM + "id")]
    checks.check(bool(RFC3339_DAY.match(feed.findtext(ATOM + "updated") or "")), what + " feed updated")
    checks.check(bool(feed.findtext(ATOM + "author/" + ATOM + "name")), what + " feed author")
    links = {(l.get("rel"), l.get("href")) for l in feed.findall(ATOM + "link")}
    checks.equal(links, {("self", site + "new.xml"), ("alternate", site + "new.html")}, what + " feed links")
    entries = []
    for entry in feed.findall(ATOM + "entry"):
        ids.append(entry.findtext(ATOM + "id"))
        updated = entry.findtext(ATOM + "updated") or ""
        checks.check(bool(RFC3339_DAY.match(updated)), "%s entry updated %r" % (what, updated))
        content = entry.find(ATOM + "content")
        checks.equal(content.get("type"), "text", what + " content type")
        link = entry.find(ATOM + "link")
        checks.equal(link.get("rel"), "alternate", what + " entry link")
        entries.append((entry.findtext(ATOM + "title"), link.get("href"), updated, content.text or ""))
    checks.check(all(UUID_URN.match(i or "") for i in ids), "%s ids are uuid URNs: %s" % (what, ids))
    checks.equal(len(set(ids)), len(ids), what + " ids differ")
    return feed, entries, ids


def check_feed(site, tool, out, checks):
    with open(os.path.join(site, "new.xml"), "rb") as f:
        raw = f.read()
    feed, entries, ids = atom_entries(raw, checks, "new.xml", SITE)
    checks.equal(feed.findtext(ATOM + "title"), titled("New files"), "feed title")
    checks.equal(feed.findtext(ATOM + "updated"), "%04d-%02d-%02dT00:00:00Z" % RUNDATE, "feed updated: the list's day")
    # Each entry links to its file's download, or to its area's page.
    want = [(nametext(f[0]) + " - " + areatitle(number, name), URLS.get(f[0], SITE + "area-%d.html" % number),
             "%04d-%02d-%02dT00:00:00Z" % f[2], "\n".join(text(line) for line in f[4]))
            for number, name, files in hostile_board() for f in files if f[3]]
    checks.equal(entries, want, "feed entries: the new files in listing order")
    # Rendered again, the feed is the same to the byte: its ids stay.
    again = render(tool, out + "-again")
    with open(os.path.join(again, "new.xml"), "rb") as f:
        checks.check(f.read() == raw, "new.xml the same when rendered again")


class WebDriver:
    """The few WebDriver commands the checks use, over HTTP on 127.0.0.1."""

    def __init__(self, chromedriver, chromium, workdir, scripts=True):
        self.log = open(os.path.join(workdir, "chromedriver.log"), "w")
        self.process = subprocess.Popen([chromedriver, "--port=0"], stdout=subprocess.PIPE,
                                        stderr=self.log, text=True)
        self.base = "http://127.0.0.1:%d" % self._port()
        self.profile = tempfile.mkdtemp(prefix="sitecheck-profile-")
        options = {"binary": chromium, "args": [
            "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
            "--no-first-run", "--user-data-dir=" + self.profile, "--window-size=1280,900"]}
        if not scripts:
            options["prefs"] = {"profile.managed_default_content_settings.javascript": 2}
        reply = self._call("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": options}}})
        self.session = "/session/" + reply["sessionId"]

    def _port(self):
        # chromedriver says which port it took once it listens.
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], deadline - time.monotonic())
            if not ready:
                break
            line = self.process.stdout.readline()
            if not line:
                break
            if "started successfully on port" in line:
                return int(line.rsplit(" ", 1)[1].rstrip(".\n"))
        raise RuntimeError("chromedriver did not start")

    def _call(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=60) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as e:
            raise RuntimeError("%s %s: %s" % (method, path, e.read().decode(errors="replace")[:500]))

    def command(self, method, path, body=None):
        return self._call(method, self.session + path, body)

    def open(self, url):
        self.command("POST", "/url", {"url": url})

    def run(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def viewport(self, width, height, mobile):
        self.command("POST", "/goog/cdp/execute", {"cmd": "Emulation.setDeviceMetricsOverride", "params": {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}})

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.command("GET", "/screenshot")))

    def element(self, css):
        found = self.command("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def type(self, element, keys):
        self.command("POST", "/element/%s/value" % element, {"text": keys})

    def wait(self, script, want, seconds=10):
        """Polls the DOM until `script` returns `want`, for at most `seconds`."""
        deadline = time.monotonic() + seconds
        got = self.run(script)
        while got != want and time.monotonic() < deadline:
            got = self.run(script)
        return got

    def close(self):
        try:
            self._call("DELETE", self.session)
        finally:
            self.process.terminate()
            self.process.wait(timeout=30)
            self.log.close()
            shutil.rmtree(self.profile, ignore_errors=True)


# What a page shows, read from its DOM.
PAGE_STATE = """
const rows = [...document.querySelectorAll("tbody tr")];
// A file's row holds name, size, date, mark and description; an area's row
// has its name in the cell of class "name".
const file = row => !!row.closest(".files");
return {
  title: document.title,
  rows: rows.map(r => ({name: file(r) ? r.cells[0].textContent : r.querySelector(".name a").textContent,
                        url: file(r) && r.cells[0].querySelector("a") ? r.cells[0].querySelector("a").href : null,
                        size: file(r) ? [r.cells[1].textContent, r.cells[1].title] : null,
                        desc: file(r) ? r.cells[4].textContent : null, cells: r.cells.length,
                        isnew: !!r.querySelector(".new"), shown: r.getClientRects().length > 0})),
  headings: [...document.querySelectorAll("h1, h2")].map(h => h.textContent),
  scripts: document.scripts.length,
  styles: document.styleSheets.length,
  elements: [...new Set([...document.body.querySelectorAll("*")].map(e => e.localName))].sort(),
  handlers: document.querySelectorAll("[onerror], [onload], [onclick]").length,
  links: [...document.querySelectorAll("[href], [src]")].map(e => e.getAttribute("href") || e.getAttribute("src")),
  bodyshown: getComputedStyle(document.body).display !== "none",
  filtershown: getComputedStyle(document.getElementById("filterbox")).display !== "none",
  navlayout: getComputedStyle(document.querySelector("nav")).display,
  // How far the widest element reaches past the screen's width (a phone's
  // browser may widen its window to what overflows).
  overflow: Math.max(...[...document.body.querySelectorAll("*")].map(e => e.getBoundingClientRect().right)) -
            document.documentElement.clientWidth,
};
"""

# The files' names that a line break cuts elsewhere than between words or
# where the extension begins, as "PKZ204G.E / XE".
BROKEN_NAMES = """
const broken = [];
for (const cell of document.querySelectorAll(".files tbody td:first-child")) {
  const name = cell.textContent;
  const tops = [];
  const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
  let at = 0;
  for (let node; (node = walker.nextNode()); at += node.length) {
    for (let i = 0; i < node.length; i++) {
      const range = document.createRange();
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const rect = range.getClientRects()[0];
      if (rect && rect.width > 0) tops.push([at + i, rect.top]);
    }
  }
  for (let i = 1; i < tops.length; i++) {
    const [before, above] = tops[i - 1], [after, top] = tops[i];
    if (top > above + 1 && !/\\s/.test(name.slice(before, after + 1)) && after !== name.lastIndexOf("."))
      broken.push(name.slice(0, after) + " / " + name.slice(after));
  }
}
return broken;
"""

SHOWN = "return [...document.querySelectorAll('tbody tr')].map(r => r.getClientRects().length > 0)"
COUNT = "return document.getElementById('shown').textContent"
SECTIONS = "return [...document.querySelectorAll('section')].map(s => !s.hidden)"
OURS = {"index.html", "new.html", "new.xml", "files.json"} | {"area-%d.html" % a[0] for a in hostile_board()}
ELEMENTS = {"a", "h1", "h2", "input", "label", "nav", "p", "script", "section", "span", "table", "tbody",
            "td", "tfoot", "th", "thead", "tr", "wbr"}


def areatitle(number, name):
    return "Area %d: %s" % (number, text(name))


def check_page(driver, checks, page, title, files):
    """Opens a page and checks what every page must show; `files` are the
    rows it must have, in order."""
    state = driver.run(PAGE_STATE)
    checks.equal(state["title"], title, page + " title (a hostile script would change it)")
    checks.equal(state["scripts"], 1, page + " holds our script alone")
    checks.check(set(state["elements"]) <= ELEMENTS, "%s elements %s" % (page, state["elements"]))
    checks.equal(state["handlers"], 0, page + " event handler attributes")
    checks.check(set(state["links"]) <= OURS | set(URLS.values()),
                 "%s links only to its pages and the files: %s" % (page, state["links"]))
    checks.check(state["bodyshown"], page + " body shows (no style from the board)")
    checks.check(state["filtershown"], page + " filter box shown by our script: the policy lets it run")
    checks.equal(state["navlayout"], "flex", page + " our style applies: the policy lets it in")
    checks.equal(state["styles"], 1, page + " holds our style alone")
    want = [{"name": nametext(f[0]), "url": URLS.get(f[0]), "size": [sizetext(f[1]), sizetitle(f[1])],
             "desc": "\n".join(text(line) for line in f[4]), "cells": 5, "isnew": f[3], "shown": True} for f in files]
    checks.equal(state["rows"], want, page + " rows")
    return state


def check_fits(driver, checks, page, width):
    """The page is no wider than the screen, and no name of a file breaks
    in the middle of a word."""
    overflow = driver.run(PAGE_STATE)["overflow"]
    checks.check(overflow <= 0, "%s at %dpx wide scrolls sideways by %dpx" % (page, width, overflow))
    broken = driver.run(BROKEN_NAMES)
    checks.equal(broken, [], "%s at %dpx: names broken inside a word" % (page, width))


def check_filter(driver, checks, page, files, term):
    box = driver.element("#filter")
    driver.type(box, term)
    want = [plain(term) in plain(nametext(f[0]) + " " + " ".join(text(line) for line in f[4])) for f in files]
    checks.equal(driver.wait(SHOWN, want), want, "%s filter %r" % (page, term))
    count = "%d of %d shown" % (sum(want), len(files))
    checks.equal(driver.wait(COUNT, count), count, page + " filter count")
    driver.type(box, "\ue003" * len(term))  # backspace
    checks.equal(driver.wait(SHOWN, [True] * len(files)), [True] * len(files), page + " filter cleared")


def browser():
    """Chromium and its WebDriver; (None, None), after saying so, without."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    chromedriver = shutil.which("chromedriver")
    if chromium and chromedriver:
        return chromium, chromedriver
    print("SKIPPED: chromium and chromedriver are needed (apt-get install chromium chromium-driver)")
    return None, None


# The files the index's search found, as its section shows them.
FOUND = """
const section = document.getElementById("found");
return {shown: !section.hidden, said: document.getElementById("foundcount").textContent,
        rows: [...section.querySelectorAll("tbody tr")].map(r => ({
          cells: [...r.cells].map(c => c.textContent), size: r.cells[1].title,
          url: r.cells[0].querySelector("a") ? r.cells[0].querySelector("a").href : null,
          href: r.cells[4].querySelector("a").getAttribute("href"), isnew: !!r.querySelector(".new")}))};
"""


def found_rows(board, term):
    """What the index's search for `term` must find, in listing order."""
    rows = []
    for number, name, files in board:
        area = text(name) if text(name).strip(" ") else "Area %d" % number
        for f in files:
            desc = "\n".join(text(line) for line in f[4])
            if plain(term) in plain(nametext(f[0]) + " " + desc):
                rows.append({"cells": [nametext(f[0]), sizetext(f[1]), "%04d-%02d-%02d" % f[2], "new" if f[3] else "",
                                       area, desc],
                             "size": sizetitle(f[1]), "isnew": f[3], "url": URLS.get(f[0]),
                             "href": "area-%d.html?q=%s" % (number, urllib.parse.quote(term.strip(), safe="-_.!~*'()"))})
    return rows


def check_found(driver, checks, what, board, term):
    rows = found_rows(board, term)
    said = "%d file%s found." % (len(rows), "" if len(rows) == 1 else "s")
    checks.equal(driver.wait("return document.getElementById('foundcount').textContent", said), said,
                 what + " count")
    state = driver.run(FOUND)
    checks.check(state["shown"], what + " shows the files found")
    checks.equal(state["rows"], rows, what + " rows")
    checks.equal(driver.run("return document.title"), titled("File list"), what + ": no board text ran")


class Served:
    """A folder served over HTTP on 127.0.0.1, as a web server serves a
    site: pages opened from file:// can't fetch files.json."""

    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    def __init__(self, folder):
        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(self.Quiet, directory=folder))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def check_search(driver, checks, site, url, shots):
    """The index's search of every file, typed and from the address, over
    HTTP; from file:// it says why it can't."""
    board = hostile_board()
    # Across the break between two of the listing's lines, and letter case.
    across = "FIRST-person  Shooter"
    driver.open(url("index.html"))
    driver.type(driver.element("#filter"), across)
    checks.equal(driver.wait("return document.getElementById('foundcount').textContent.includes('disk')", True),
                 True, "file:// index says why the files of all areas can't be searched")
    served = Served(site)
    try:
        driver.open(served.base + "index.html")
        checks.equal(driver.run(FOUND)["shown"], False, "no search: no files found shown")
        box = driver.element("#filter")
        driver.type(box, across)
        check_found(driver, checks, "search typed %r" % across, board, across)
        checks.equal(driver.run("return location.search"), "?q=" + urllib.parse.quote(across, safe=""),
                     "the address follows the search")
        checks.equal(driver.wait(SECTIONS, [True, False]), [True, False],
                     "no area's name holds it: the areas are hidden")
        driver.type(box, "\ue003" * len(across))
        checks.equal(driver.wait("return !document.getElementById('found').hidden", False), False,
                     "search cleared")
        checks.equal(driver.run("return location.search"), "", "the address cleared")
        for term in ("zip", "<script>", "\u00e4\u00f6\u00fc", "nothing matches this"):
            driver.open(served.base + "index.html?q=" + urllib.parse.quote(term))
            checks.equal(driver.run("return document.getElementById('filter').value"), term,
                         "index.html?q= fills the box")
            check_found(driver, checks, "index.html?q=%s" % term, board, term)
        driver.open(served.base + "index.html?q=games")
        check_found(driver, checks, "search for an area's name", board, "games")
        areas = driver.run("return [...document.querySelectorAll('.areas tbody tr')].map(r => !r.hidden)")
        checks.equal(areas, [b"games" in name.lower() for _, name, _ in board], "the area whose name holds it")
        for width, height, mobile, label in ((390, 844, True, "phone"), (1280, 900, False, "desktop")):
            driver.viewport(width, height, mobile)
            driver.open(served.base + "index.html?q=shooter")
            check_found(driver, checks, "index.html?q=shooter at %dpx" % width, board, "shooter")
            check_fits(driver, checks, "search", width)
            driver.screenshot(os.path.join(shots, "search-%s.png" % label))

        # An area page opened from a search's link applies it.
        number, _, files = board[1]
        driver.open(served.base + "area-%d.html?q=%s" % (number, urllib.parse.quote(across)))
        want = [plain(across) in plain(nametext(f[0]) + " " + " ".join(text(line) for line in f[4])) for f in files]
        checks.equal(driver.wait(SHOWN, want), want, "area page ?q= across a line break")
        checks.equal(driver.run("return document.getElementById('filter').value"), across, "area page ?q= fills the box")
    finally:
        served.close()


def check_browser(site, out, checks):
    chromium, chromedriver = browser()
    if not chromium:
        return SKIPPED
    shots = os.path.join(out, "screenshots")
    os.makedirs(shots, exist_ok=True)
    board = hostile_board()
    url = lambda name: "file://" + os.path.abspath(os.path.join(site, name))
    driver = WebDriver(chromedriver, chromium, out)
    try:
        driver.viewport(1280, 900, False)
        for number, name, files in board:
            page = "area-%d.html" % number
            driver.open(url(page))
            check_page(driver, checks, page, titled(areatitle(number, name)), files)
            checks.equal(driver.run("return document.querySelector('.board').textContent"), text(BOARDNAME),
                         page + " headed by the board's name")

        first, firstname, firstfiles = board[0]
        driver.open(url("area-%d.html" % first))
        for term in ("script", "\u00e4\u00f6\u00fc", "<i>", "nothing matches this"):
            check_filter(driver, checks, "area-%d.html" % first, firstfiles, term)
        number, _, files = board[1]
        driver.open(url("area-%d.html" % number))
        check_filter(driver, checks, "area-%d.html" % number, files, "first-person Shooter")

        driver.open(url("new.html"))
        newfiles = [f for _, _, files in board for f in files if f[3]]
        check_page(driver, checks, "new.html", titled("New files"), newfiles)
        state = driver.run(PAGE_STATE)
        checks.equal(state["headings"], ["New files"] + [areatitle(n, name) for n, name, files in board
                                                         if any(f[3] for f in files)], "new.html headings")
        checks.check("new.xml" in state["links"], "new.html links the feed")
        check_filter(driver, checks, "new.html", newfiles, "nethack")
        driver.type(driver.element("#filter"), "nethack")
        checks.equal(driver.wait(SECTIONS, [False, True]), [False, True],
                     "new.html hides the area left without rows")

        driver.open(url("index.html"))
        state = driver.run(PAGE_STATE)
        checks.equal(state["title"], titled("File list"), "index title")
        checks.equal([r["name"] for r in state["rows"]], [text(name) for _, name, _ in board], "index rows")
        checks.check(set(state["links"]) <= OURS | set(URLS.values()), "index links: %s" % state["links"])
        checks.check("new.xml" in state["links"], "index links the feed")
        cells = driver.run("return [...document.querySelectorAll('tbody tr')].map(r => "
                           "[...r.cells].map(c => c.textContent).concat([r.cells[3].title]))")
        checks.equal(cells, [[str(n), text(name) + ("" if files else " not available"), str(len(files)),
                              sizetext(sum(f[1] for f in files)), str(sum(1 for f in files if f[3])),
                              sizetitle(sum(f[1] for f in files))] for n, name, files in board], "index cells")

        for width, height, mobile, label in ((390, 844, True, "phone"), (1280, 900, False, "desktop")):
            driver.viewport(width, height, mobile)
            for page in sorted(name for name in OURS if name.endswith(".html")):
                driver.open(url(page))
                check_fits(driver, checks, page, width)
                driver.screenshot(os.path.join(shots, "%s-%s.png" % (page[:-5], label)))
        driver.viewport(1280, 900, False)
        check_search(driver, checks, site, url, shots)
    finally:
        driver.close()
    print("screenshots in", shots)

    # With scripts off every row shows and the boxes, useless then, stay hidden.
    driver = WebDriver(chromedriver, chromium, out, scripts=False)
    try:
        number, _, files = board[0]
        driver.open(url("area-%d.html" % number) + "?q=nothing")
        state = driver.run(PAGE_STATE)
        checks.check(not state["filtershown"], "filter box hidden with scripts off")
        checks.equal([r["shown"] for r in state["rows"]], [True] * len(files), "rows with scripts off")
        driver.open(url("index.html") + "?q=nothing")
        state = driver.run(PAGE_STATE)
        checks.equal([r["shown"] for r in state["rows"]], [True] * len(board), "index rows with scripts off")
        checks.equal(driver.run("return getComputedStyle(document.getElementById('found')).display"), "none",
                     "no files found shown with scripts off")
    finally:
        driver.close()
    return 0


def newfiles_list(path):
    """(area number, file name) of every entry of a new-files list, in its
    order: an entry line starts with the name, a header's title line holds
    the area's number before its name."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")
    entries, area = [], None
    for line in lines:
        title = re.match(r"\u2502 +(\d+) \u2502 \u2591\u2592\u2593 ", line)
        if title:
            area = int(title.group(1))
        elif line and line[0] not in " \u250c\u251c\u2502\u2514":
            entries.append((area, line.split(" ", 1)[0]))
    return entries


def check_demo(build, out, checks):
    chromium, chromedriver = browser()
    if not chromium:
        return SKIPPED
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo", "run-demo.sh")
    os.makedirs(out, exist_ok=True)
    subprocess.run(["sh", demo, build], check=True, stdout=subprocess.DEVNULL)
    run = os.path.join(build, "demo-run")
    site = os.path.join(run, "drive_c", "WWW", "FILES")
    with open(os.path.join(run, "DUPELST.TXT"), "rb") as f:
        catalogue = sorted(line.split(b",")[0].decode("cp437") for line in f.read().splitlines())
    with open(os.path.join(site, "files.json"), "rb") as f:
        board = json.loads(f.read())
    with open(os.path.join(run, "VELKARO.DEF"), "rb") as f:
        boardname = re.search(rb"^HTMLTITLE +(.*?) *\r$", f.read(), re.M).group(1).decode("cp437")

    # The feed holds the files of the new-files list, under their areas.
    with open(os.path.join(site, "new.xml"), "rb") as f:
        _, entries, _ = atom_entries(f.read(), checks, "demo new.xml")
    names = {area["number"]: area["name"] for area in board["areas"]}
    checks.equal([(int(re.fullmatch(r"area-(\d+)\.html", href).group(1)), title) for title, href, _, _ in entries],
                 [(number, "%s - Area %d: %s" % (name, number, names[number]))
                  for number, name in newfiles_list(os.path.join(run, "drive_c", "lists", "NEWFILES.TXT"))],
                 "demo new.xml against NEWFILES.TXT")

    url = lambda name: "file://" + os.path.abspath(os.path.join(site, name))
    driver = WebDriver(chromedriver, chromium, out)
    try:
        driver.viewport(1280, 900, False)
        driver.open(url("index.html"))
        names = [r["name"] for r in driver.run(PAGE_STATE)["rows"]]
        checks.equal(names, [area["name"] for area in board["areas"]], "demo index rows")
        rows = []
        for area in board["areas"]:
            page = "area-%d.html" % area["number"]
            driver.open(url(page))
            state = driver.run(PAGE_STATE)
            checks.equal(state["title"], "Area %d: %s - %s" % (area["number"], area["name"], boardname),
                         "demo " + page + " title")
            rows += [r["name"] for r in state["rows"]]
        checks.equal(sorted(rows), catalogue, "demo: every listed file has its row")
        first = board["areas"][0]
        files = [(f["name"].encode("cp437"), f["size"], f["date"], f["new"],
                  [line.encode("cp437") for line in f["description"]]) for f in first["files"]]
        driver.open(url("area-%d.html" % first["number"]))
        check_filter(driver, checks, "demo area-%d.html" % first["number"], files, "doom")

        # An area whose folder is gone (a CD-ROM taken out) stays on the index.
        offline = board["areas"][1]
        folder = os.path.join(run, "drive_c", "bbs", "tools")
        os.rename(folder, folder + ".away")
        try:
            subprocess.run([os.path.join(os.path.abspath(build), "velkaro"), "VELKARO.DEF"], cwd=run, check=True,
                           stdout=subprocess.DEVNULL)
        finally:
            os.rename(folder + ".away", folder)
        driver.open(url("index.html"))
        cells = driver.run("return [...document.querySelectorAll('.areas tbody tr')].map(r => r.cells[1].textContent)")
        checks.equal(cells, [area["name"] + (" not available" if not area["files"] or area is offline else "")
                             for area in board["areas"]], "demo index with an area offline")

        # Every page fits a phone.
        shots = os.path.join(out, "screenshots")
        os.makedirs(shots, exist_ok=True)
        driver.viewport(390, 844, True)
        for page in sorted(name for name in os.listdir(site) if name.endswith(".html")):
            driver.open(url(page))
            check_fits(driver, checks, "demo " + page, 390)
            driver.screenshot(os.path.join(shots, page[:-5] + "-phone.png"))
    finally:
        driver.close()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("mode", choices=["json", "feed", "browser", "demo"])
    parser.add_argument("--fixture", required=True, help="the velkaro_sitefixture program")
    parser.add_argument("--out", required=True, help="folder for the site and the screenshots")
    parser.add_argument("--build", help="the build folder with velkaro, for the demo")
    args = parser.parse_args()
    if args.mode == "demo":
        checks = Checks()
        if check_demo(args.build, args.out, checks) == SKIPPED:
            return SKIPPED
        return checks.finish()
    site = render(args.fixture, args.out)
    checks = Checks()
    if args.mode == "json":
        check_json(site, checks)
    elif args.mode == "feed":
        check_feed(site, args.fixture, args.out, checks)
    elif check_browser(site, args.out, checks) == SKIPPED:
        return SKIPPED
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())

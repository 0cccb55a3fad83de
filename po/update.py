#!/usr/bin/env python3
"""The message catalogs of velkaro's console messages.

    python3 po/update.py           # po/velkaro.pot from the sources; en.po
                                   # merged with it, de.po made from it
    python3 po/update.py --check   # fails when a message of the sources
                                   # has no translation in en.po or de.po

The messages are the German literals wrapped in host::tr, written in code
page 437 with escapes such as \\x94 for "ö". xgettext reads no code page
437, so the sources are read through a copy whose escapes of code page 437
characters are the characters themselves in UTF-8, the catalogs' encoding.
de.po gives every message back as it is (msgen). Needs gettext's tools.
"""
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PO = ROOT / "po"


def version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(velkaro VERSION (\S+)", text).group(1)


def sources():
    return sorted(p for p in (ROOT / "src").rglob("*.cc") if not p.name.endswith("_test.cc"))


def cp437escapes(text):
    return re.sub(r"\\x([89A-Fa-f][0-9A-Fa-f])", lambda m: bytes([int(m.group(1), 16)]).decode("cp437"), text)


def template(into):
    """Writes the template of every message in the sources to `into`."""
    with tempfile.TemporaryDirectory() as copy:
        names = []
        for source in sources():
            name = source.relative_to(ROOT)
            target = pathlib.Path(copy) / name
            target.parent.mkdir(parents=True, exist_ok=True)
            target.write_text(cp437escapes(source.read_text(encoding="latin-1")), encoding="utf-8")
            names.append(str(name))
        subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=", "--keyword=tr",
                        "--no-wrap", "--sort-by-file", "--package-name=velkaro",
                        "--package-version=" + version(), "--msgid-bugs-address=the velkaro authors", "-o", str(into)] + names,
                       cwd=copy, check=True)
    text = into.read_text(encoding="utf-8").replace("charset=CHARSET", "charset=UTF-8")
    into.write_text(text, encoding="utf-8")


GERMAN_HEADER = """# German messages of velkaro: the messages as they are written, so that
# German stays German where LANGUAGE lists another language after it.
# Made by po/update.py; not edited by hand.
msgid ""
msgstr ""
"""


def main():
    check = sys.argv[1:] == ["--check"]
    with tempfile.TemporaryDirectory() as work:
        pot = pathlib.Path(work) / "velkaro.pot" if check else PO / "velkaro.pot"
        template(pot)
        if check:
            # msgcmp counts untranslated and fuzzy entries as missing.
            ok = True
            for language in ("en", "de"):
                ok &= subprocess.run(["msgcmp", str(PO / f"{language}.po"), str(pot)]).returncode == 0
            identity = pathlib.Path(work) / "de.po"
            subprocess.run(["msgen", "--no-wrap", "-o", str(identity), str(pot)], check=True)
            if ok and strings(identity) != strings(PO / "de.po"):
                print("po/de.po: not the messages themselves; run python3 po/update.py", file=sys.stderr)
                ok = False
            return 0 if ok else 1
    subprocess.run(["msgmerge", "--quiet", "--update", "--no-wrap", "--backup=none", str(PO / "en.po"), str(pot)],
                   check=True)
    subprocess.run(["msgen", "--no-wrap", "-o", str(PO / "de.po"), str(pot)], check=True)
    header, entries = (PO / "de.po").read_text(encoding="utf-8").split("\n\n", 1)
    header = GERMAN_HEADER + header[header.index('"Project-Id-Version'):].replace("Language: \\n", "Language: de\\n")
    header = re.sub(r'"PO-Revision-Date: .*\n', lambda _: f'"PO-Revision-Date: {created(header)}\\n"\n', header)
    header = header.replace("FULL NAME <EMAIL@ADDRESS>", "po/update.py").replace("LANGUAGE <LL@li.org>", "German")
    (PO / "de.po").write_text(header + "\n\n" + entries, encoding="utf-8")
    return 0


def created(header):
    return re.search(r"POT-Creation-Date: ([^\\]*)", header).group(1)


def strings(po):
    """The entries of a catalog, their msgid and msgstr lines without the
    header and comments, in any order: moving a message in the sources
    changes no entry."""
    entries = po.read_text(encoding="utf-8").split("\n\n")[1:]
    return sorted("\n".join(line for line in entry.splitlines() if line and not line.startswith("#"))
                  for entry in entries)


if __name__ == "__main__":
    sys.exit(main())

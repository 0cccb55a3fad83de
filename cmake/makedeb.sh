#!/bin/sh
# Packs what the install rules of BUILD_DIR (configured for the prefix /usr)
# put in place into BUILD_DIR/velkaro_VERSION_ARCH.deb with dpkg-deb:
# sh cmake/makedeb.sh BUILD_DIR
# dpkg-deb rather than CPack: the few things Debian's policy wants beyond
# the install rules (compressed manual pages and changelog, the copyright
# file, stripped programs, md5sums, the library dependencies from
# dpkg-shlibdeps) are plain steps here, and the result is checked with
# lintian.
set -eu
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(cat "$build/VERSION")
maintainer=${DEBMAINTAINER:-the velkaro authors <velkaro@example.org>}
arch=$(dpkg --print-architecture)
stage="$build/deb"
deb="$build/velkaro_${version}_${arch}.deb"
rm -rf "$stage" "$deb"
umask 022
DESTDIR="$stage" cmake --install "$build" >/dev/null

strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/velkaro" \
  "$stage/usr/bin/velkaro-areas"
gzip -9n "$stage"/usr/share/man/man1/*.1
doc="$stage/usr/share/doc/velkaro"
# A package of its own sources (a native one): its changelog is the
# project's CHANGELOG.md in Debian's form, a section "## VERSION (DATE)"
# becoming an entry, its items the entry's items; LICENSE becomes the
# copyright file. A section "## Unreleased" above them is left out: its
# changes belong to the next version, not to the one packaged.
awk -v who="$maintainer" '
  function close_entry() { if (date != "") { print ""; print " -- " who "  " date; print "" } }
  /^## Unreleased/ { close_entry(); date = ""; next }
  /^## / {
    close_entry()
    v = $2; d = $3; gsub(/[()]/, "", d)
    cmd = "LC_ALL=C date -R -u -d " d " 2>/dev/null"; cmd | getline date; close(cmd)
    print "velkaro (" v ") unstable; urgency=medium"; print ""; next
  }
  date == "" { next }
  /^- / { sub(/^- /, "  * "); print; next }
  /^  / { print "  " $0; next }
  /^$/ { next }
  { print "  * " $0 }
  END { close_entry() }
' "$doc/CHANGELOG.md" | sed '$d' | gzip -9n >"$doc/changelog.gz"
rm "$doc/CHANGELOG.md" "$doc/LICENSE"
{
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: velkaro"
  echo
  echo "Files: *"
  echo "Copyright: 2026 the velkaro authors"
  echo "License: Expat"
  echo
  echo "License: Expat"
  sed -n '/^Permission/,$p' "$source/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$doc/copyright"

# The libraries the programs link, as Debian names their packages.
probe=$(mktemp -d)
mkdir "$probe/debian"
touch "$probe/debian/control"
depends=$(cd "$probe" && dpkg-shlibdeps -O "$stage/usr/bin/velkaro" "$stage/usr/bin/velkaro-areas" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
rm -rf "$probe"

mkdir "$stage/DEBIAN"
# The files under /etc are the sysop's (conffiles): an upgrade keeps his
# changes, and dpkg keeps their sums itself.
(cd "$stage" && find etc -type f -printf '/%p\n' | LC_ALL=C sort) >"$stage/DEBIAN/conffiles"
(cd "$stage" && find . \( -path ./DEBIAN -o -path ./etc \) -prune -o -type f -printf '%P\n' | LC_ALL=C sort |
  xargs md5sum) >"$stage/DEBIAN/md5sums"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: velkaro
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: file lists of a Proboard bulletin board
 From a Proboard board's file-area configuration (FILECFG.PRO) and each
 area's FILES.BBS, velkaro writes the listing with its contents, the
 new-files list, DUPELST.TXT and fdsearch.ctl, in code page 437 as DOS
 callers read them, and optionally the file list as a static web site.
 velkaro-areas builds, dumps and checks FILECFG.PRO.
 .
 The systemd units velkaro@.service and velkaro@.timer run velkaro every
 night on /etc/velkaro/NAME.def once the sysop enables the timer;
 /etc/velkaro/example.def is a definition file to start from.
CONTROL
# systemd learns of the units, and forgets them, without a reload by hand.
for script in postinst postrm; do
  cat >"$stage/DEBIAN/$script" <<'SCRIPT'
#!/bin/sh
set -e
if [ -d /run/systemd/system ]; then
  systemctl --system daemon-reload >/dev/null || true
fi
SCRIPT
  chmod 755 "$stage/DEBIAN/$script"
done
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"

#!/bin/sh
# Packs the Windows programs of BUILD_DIR with the README and the manual
# pages as plain text (CR LF, for Notepad) into
# BUILD_DIR/velkaro-windows-x64.zip: sh cmake/windowszip.sh BUILD_DIR
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
stage="$build/zip"
rm -rf "$stage" "$build/velkaro-windows-x64.zip"
mkdir -p "$stage/velkaro"
cp "$build/velkaro.exe" "$build/velkaro-areas.exe" "$stage/velkaro/"
sed 's/$/\r/' "$source/README.md" >"$stage/velkaro/README.txt"
for page in velkaro velkaro-areas; do
  groff -man -Tascii "$source/man/$page.1" | col -bx | sed 's/$/\r/' >"$stage/velkaro/$page.txt"
done
(cd "$stage" && zip -q -X -r ../velkaro-windows-x64.zip velkaro)
rm -rf "$stage"
echo "$build/velkaro-windows-x64.zip"

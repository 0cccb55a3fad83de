#!/bin/sh
# Packs the Windows programs of BUILD_DIR with the README, the changelog,
# the license and the manual pages as plain text (CR LF, for Notepad) into
# BUILD_DIR/velkaro-VERSION-windows-x64.zip: sh cmake/windowszip.sh BUILD_DIR
set -eu
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
version=$(cat "$build/VERSION")
zip="velkaro-$version-windows-x64.zip"
stage="$build/zip"
rm -rf "$stage" "$build"/velkaro-*windows-x64.zip
mkdir -p "$stage/velkaro"
cp "$build/velkaro.exe" "$build/velkaro-areas.exe" "$stage/velkaro/"
for text in README CHANGELOG; do
  sed 's/$/\r/' "$source/$text.md" >"$stage/velkaro/$text.txt"
done
sed 's/$/\r/' "$source/LICENSE" >"$stage/velkaro/LICENSE.txt"
for page in velkaro velkaro-areas; do
  groff -man -Tascii "$build/man/$page.1" | col -bx | sed 's/$/\r/' >"$stage/velkaro/$page.txt"
done
(cd "$stage" && zip -q -X -r "../$zip" velkaro)
rm -rf "$stage"
echo "$build/$zip"

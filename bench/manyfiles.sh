#!/bin/sh
# Runs the program once on one area whose directory holds COUNT files (too
# slow to create for the test suite): the file table keeps the first 2000
# names, the console says how many were left out, and the run ends normally.
# Usage: sh bench/manyfiles.sh [PROGRAM [COUNT]]   (default build/velkaro, 100000)
set -eu
program=$(realpath "${1:-build/velkaro}")
count=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir FILES
(cd FILES && seq -f 'F%06g.BIN' 1 "$count" | xargs touch)
printf 'F000001.BIN The first file\r\n' >FILES/FILES.BBS
# One area record of 266 bytes: name, listpath, filepath, then level, flags
# and the unused tail, all zero.
{
  printf 'Many'; head -c 76 /dev/zero
  printf 'FILES\\FILES.BBS'; head -c 65 /dev/zero
  printf 'FILES'; head -c 75 /dev/zero
  head -c 26 /dev/zero
} >FILECFG.PRO
printf 'OUTPUT LIST.TXT\r\nNEWFIL NEW.TXT\r\nFILECFG FILECFG.PRO\r\n!FILEFLAGS -\r\nFILEFLAGS -\r\nFILEACCESS 0\r\nNEWDAYS 10\r\nLOSTTEXT -\r\n' >VELKARO.DEF

start=$(date +%s.%N)
status=0
"$program" VELKARO.DEF >console.txt 2>&1 || status=$?
end=$(date +%s.%N)

echo "files: $count  exit status: $status  seconds: $(awk "BEGIN { printf \"%.1f\", $end - $start }")"
grep -a 'Dateien nicht gelistet' console.txt || echo "no message about the files left out"
echo "catalogue lines: $(wc -l <DUPELST.TXT)"
grep -a -c 'The first file' LIST.TXT >/dev/null && echo "first file described" || echo "first file NOT described"
grep -a -o 'Files: [0-9]*' LIST.TXT

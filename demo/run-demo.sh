#!/bin/sh
# Runs velkaro on the demo board: sh demo/run-demo.sh BUILD_DIR
# Copies the board to BUILD_DIR/demo-run, builds its FILECFG.PRO from
# demo/areas.txt, creates the area files with dates relative to today,
# writes VELKARO.DEF and runs the program there.
set -eu

if [ $# -ne 1 ]; then
  echo "usage: sh demo/run-demo.sh BUILD_DIR" >&2
  exit 1
fi
demo=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
run="$build/demo-run"

rm -rf "$run"
mkdir -p "$run/drive_c/pb" "$run/drive_c/lists"
cp -R "$demo/board/bbs" "$run/drive_c/bbs"
cp "$demo/areas.txt" "$run/"
cd "$run"

"$build/velkaro-areas" build areas.txt drive_c/pb/FILECFG.PRO

# makefile PATH SIZE DATE: a file of SIZE bytes dated DATE (as touch -d reads it)
makefile() {
  head -c "$2" /dev/zero > "$1"
  touch -d "$3" "$1"
}
g=drive_c/bbs/games
makefile $g/DOOM2.ZIP    2394102 "3 days ago"
makefile $g/TETRIS.ZIP     48210 "400 days ago"
makefile $g/PACMAN.ZIP     91877 "2 years ago"
makefile $g/MONKEY.ZIP   1731546 "10 days ago"
makefile $g/ELITE_2.ZIP   702448 "today"
makefile $g/DUKE3D.ZIP   5931212 "20 days ago"
makefile $g/NODESC.ZIP     12000 "5 days ago"
t=drive_c/bbs/tools
makefile $t/PKZ204G.EXE   202574 "1000 days ago"
makefile $t/LIST_90.ZIP    87203 "1 day ago"
makefile $t/UUCODE.ZIP     19230 "60 days ago"
u=drive_c/bbs/upload
makefile $u/STARTREK.ZIP  340112 "2 days ago"
makefile $u/MODEM.TXT       8812 "1 day ago"
makefile $u/TIMEWARP.ZIP    1024 "30 days"
makefile drive_c/bbs/adult/SECRET.ZIP 1000 "3 days ago"
makefile drive_c/bbs/sysop/BACKUP.ARJ 1000 "3 days ago"

# The definition file, with CR LF line ends as on the board's DOS machine.
sed 's/$/\r/' > VELKARO.DEF <<'DEF'
# VELKARO.DEF of the demo board
OUTPUT      C:\LISTS\FILES.TXT
NEWFIL      C:\LISTS\NEWFILES.TXT
FILECFG     C:\PB\FILECFG.PRO
!FILEFLAGS  X
FILEFLAGS   AB
FILEACCESS  100
NEWDAYS     14
LOSTTEXT    Keine_Beschreibung_vorhanden
# Drive C: of the board is the folder drive_c next to this file.
DRIVE_C     drive_c
# The file list on the web, as static pages, headed by the board's name.
HTMLDIR     C:\WWW\FILES
HTMLTITLE   Hafen & Deich BBS, Hamburg
DEF

"$build/velkaro" VELKARO.DEF

cat <<EOF

The demo board ran in $run
  listing:          $run/drive_c/lists/FILES.TXT
  new-files list:   $run/drive_c/lists/NEWFILES.TXT
  catalogue:        $run/DUPELST.TXT
  search control:   $run/fdsearch.ctl
  web site:         file://$run/drive_c/WWW/FILES/index.html
The files are code page 437 with CR LF line ends; to read the listing:
  iconv -f CP437 -t UTF-8 $run/drive_c/lists/FILES.TXT | less
To see how velkaro reads the board:
  cd $run && $build/velkaro-areas list VELKARO.DEF
  cd $run && $build/velkaro-areas check VELKARO.DEF
EOF

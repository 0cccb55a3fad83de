/*
 * Gathers a board's files into a map for before-and-after comparison and lays down what earlier
 * runs would have left, all through the board's own file access, so that boards on disk and in
 * memory are handled alike.
 */
#include "tests/boardoutputs.h"

#include <gtest/gtest.h>

namespace testutil {

std::map<std::string, std::string> snapshot(Board& board) {
  host::Fs& fs = board.fs();
  std::map<std::string, std::string> files;
  for (const std::string& dir : {board.at(""), board.at("cdrive/LISTS"), board.at("cdrive/WWW")})
    for (const std::string& name : fs.listnames(dir))
      if (std::string path = dir + "/" + name; fs.kind(path) == host::FileKind::regular && name != ".velkaro-lock")
        files[path] = board.read(path);
  return files;
}

bool exists(Board& board, const std::string& path) { return board.fs().kind(path) != host::FileKind::missing; }

std::string writeearliersite(Board& board) {
  board.setfirst("HTMLDIR C:\\WWW");
  board.setfirst("ZIPCOPY YES");
  EXPECT_EQ(board.run(), 0) << board.console();
  // Names with a leading dot are passed over, so the site's record stays as the run wrote it while
  // the pages change.
  for (const std::string& name : board.fs().listnames(board.at("cdrive/WWW")))
    if (name[0] != '.') board.write(board.at("cdrive/WWW/" + name), board.read(board.at("cdrive/WWW/" + name)) + "earlier");
  board.write(board.at("cdrive/WWW/area-99.html"), "gone");
  // Read before the line for area-99.html is added, so the text returned lacks that page.
  std::string record = board.read(board.at("cdrive/WWW/.velkaro-site"));
  board.write(board.at("cdrive/WWW/.velkaro-site"), record + "area-99.html\n");
  return record;
}

void writeearlieroutputs(Board& board) {
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
  board.write(board.at("cdrive/LISTS/NEW.TXT"), "earlier new files\r\n");
  board.write(board.at("DUPELST.TXT"), "earlier catalogue\r\n");
  board.write(board.at("fdsearch.ctl"), "C:\\EARLIER\\\r\n");
}

// A separate process sees the folder through the operating system, so the board has to be one on
// disk.
Child startrun(const Board& board) { return Child(VELKARO_PROGRAM, board.at("")); }

}  // namespace testutil

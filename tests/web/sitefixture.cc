// Renders a site from a described board and writes it to a folder, for the
// checks of sitecheck.py. The description has one record a line, its last
// field the text in hexadecimal (code page 437 bytes, may be empty):
//   date YEAR MONTH DAY
//   board NAME
//   site ADDRESS                          (where the site is served)
//   area NUMBER NAME
//   file SIZE YEAR MONTH DAY NEW NAME     (a file of the last area)
//   url ADDRESS                           (where the last file is downloaded)
//   line TEXT                             (a description line of the last file)
#include <cstdio>
#include <deque>
#include <optional>
#include <sstream>
#include <string>

#include "host/fs.h"
#include "tests/web/wholesite.h"

namespace {

std::optional<std::string> unhex(const std::string& hex) {
  if (hex.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t at = 0; at < hex.size(); at += 2) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + at, "%2x", &value) != 1) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// `texts` holds the description lines that the site's files view.
std::optional<testutil::site> readboard(const std::string& text, std::deque<std::string>& texts) {
  testutil::site board;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, hex;
    fields >> kind;
    if (kind == "date") {
      fields >> board.rundate.year >> board.rundate.month >> board.rundate.day;
    } else if (kind == "board" || kind == "site") {
    } else if (kind == "area") {
      web::sitearea area;
      fields >> area.number;
      board.areas.push_back(area);
    } else if (kind == "file" && !board.areas.empty()) {
      web::sitefile file;
      fields >> file.size >> file.date.year >> file.date.month >> file.date.day >> file.isnew;
      board.areas.back().files.push_back(file);
    } else if (!((kind == "line" || kind == "url") && !board.areas.empty() && !board.areas.back().files.empty())) {
      return std::nullopt;
    }
    if (!fields) return std::nullopt;
    fields >> hex;
    std::optional<std::string> bytes = unhex(hex);
    if (!bytes) return std::nullopt;
    if (kind == "board") board.boardname = *bytes;
    if (kind == "site") board.siteaddress = *bytes;
    if (kind == "url") board.areas.back().files.back().url = *bytes;
    if (kind == "area") board.areas.back().name = *bytes;
    if (kind == "file") board.areas.back().files.back().name = *bytes;
    if (kind == "line") board.areas.back().files.back().description.push_back(texts.emplace_back(*bytes));
  }
  return board;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s BOARD FOLDER\n", argv[0]);
    return 2;
  }
  host::HostFs fs;
  std::optional<std::string> text = host::readall(fs, argv[1]);
  std::deque<std::string> texts;
  std::optional<testutil::site> board = text ? readboard(*text, texts) : std::nullopt;
  if (!board) {
    std::fprintf(stderr, "%s: can't read the board\n", argv[1]);
    return 2;
  }
  host::Status status = testutil::writesite(fs, argv[2], *board);
  if (!status.ok) {
    std::fprintf(stderr, "%s\n", status.error.c_str());
    return 1;
  }
  return 0;
}

/*
 * Turns a board into a site in two ways. rendersite passes each area through a SiteRenderer and
 * gathers the pages in memory. writesite has a SiteWriter stage them, renames them into place and
 * only then removes the pages that are gone. Its first error ends the work and is what the caller
 * gets.
 */
#include "tests/web/wholesite.h"

#include "web/sitefolder.h"
#include "web/sitewrite.h"

namespace testutil {

namespace {

// Folders "out" and "out/" both give "out/new.html".
std::string pathof(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace

std::vector<page> rendersite(const site& board) {
  web::SiteRenderer renderer(board.rundate, board.boardname, board.siteaddress);
  std::vector<page> pages;
  std::string json = renderer.jsonhead(), newsections, feed = renderer.feedhead();
  for (const web::sitearea& area : board.areas) {
    // One call gives the area's own page and its share of three common files, which so grow in
    // listing order between their heads and tails.
    web::SiteRenderer::areatext text = renderer.addarea(area);
    pages.push_back({web::areapage(area.number), std::string(text.page)});
    json += text.json;
    newsections += text.newsection;
    feed += text.feed;
  }
  json += renderer.jsontail();
  pages.push_back({"new.html", renderer.newhead() + newsections + renderer.newtail()});
  pages.push_back({"new.xml", feed + web::SiteRenderer::feedtail()});
  pages.push_back({"files.json", std::move(json)});
  std::string index;
  renderer.writeindex([&index](std::string_view text) { index.append(text); });
  pages.push_back({"index.html", std::move(index)});
  return pages;
}

host::Status writesite(host::Fs& fs, const std::string& folder, const site& board) {
  web::SiteWriter writer(fs, folder, board.rundate, board.boardname, web::readsitefolder(fs, folder).written,
                         [](const std::string&) {}, web::siteaddresses{board.siteaddress, {}});
  host::Status status = writer.begin();
  for (size_t i = 0; status.ok && i < board.areas.size(); ++i) status = writer.addarea(board.areas[i]);
  if (status.ok) status = writer.finish();
  for (const web::stagedpage& page : writer.staged()) {
    if (!status.ok) break;
    status = fs.rename(writer.temporary(page), pathof(folder, page.name));
  }
  // An error from any step above arrives here, before the removals below, so a failed write leaves
  // the pages in gone() where they are.
  if (!status.ok) {
    writer.discard();
    return status;
  }
  // A page that stays is only stale: no page links to it any more.
  for (const std::string& name : writer.gone()) static_cast<void>(fs.remove(pathof(folder, name)));
  return {};
}

}  // namespace testutil

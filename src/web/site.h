// The static web site of the file list: what the listing shows of every
// listed area, rendered as stand-alone HTML pages and files.json. Texts stay
// in code page 437, as the board has them, until the pages are rendered.
#ifndef VELKARO_WEB_SITE_H_
#define VELKARO_WEB_SITE_H_

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/areablock.h"
#include "host/format.h"
#include "web/address.h"

namespace web {

struct sitedate {
  int year = 1980;  // the calendar year
  int month = 1;    // 1 to 12, as a packed date holds it (0 and 13 to 15 too)
  int day = 1;
};

struct sitefile {
  std::string name;
  int64_t size = 0;
  sitedate date;
  bool isnew = false;
  // The description lines as the listing's entry shows them, without the
  // indentation of continuation lines; the lost text where there is none.
  // Views: the texts stay where the listing has them until the area is
  // rendered.
  std::vector<std::string_view> description;
  std::string url = {};  // where it is downloaded; empty where its drive is not served
};

struct sitearea {
  int number = 0;
  std::string name;              // as the area's header in the listing shows it
  std::vector<sitefile> files;   // in listing order; none is what the listing calls not available
};

// The page name of an area: it comes from the number alone, so nothing from
// the board ever names a page or a link target.
std::string areapage(int number);

// Text that grows at its end, written through a pointer into room made
// ahead, so that its room is neither checked nor filled for every piece.
// Emptied, it keeps its room: a buffer used again for every area is
// neither allocated nor filled again (make bench: the board of 120,000
// files with the web site, every page new). With a drain, the text is
// handed on whenever it passes a limit, so that a page of any size takes
// no more memory than that (make bench: the 30,000 areas with the web site,
// its peak memory).
class TextBuffer {
 public:
  using drain = std::function<void(std::string_view text)>;
  static constexpr size_t kDrainAt = size_t{1} << 18;
  void drainto(drain to) { drain_ = std::move(to); }
  void clear() { used_ = 0; }
  std::string_view view() const { return {bytes_.data(), used_}; }
  void append(std::string_view text);
  // Lets `write(at)` write at most `room` bytes; it returns the end of what
  // it wrote.
  template <typename Write>
  void write(size_t room, Write write) {
    if (bytes_.size() - used_ < room) bytes_.resize(std::max(used_ + room, 2 * bytes_.size()));
    used_ = static_cast<size_t>(write(bytes_.data() + used_) - bytes_.data());
    if (drain_ && used_ >= kDrainAt) {
      drain_(view());
      used_ = 0;
    }
  }

 private:
  std::string bytes_;
  size_t used_ = 0;
  drain drain_;
};

// Renders a site area by area, so that a run holds one area at a time
// (make bench: the 30,000 areas with the web site, its peak memory): each
// area's page, its piece of files.json, its section of new.html and its
// entries of new.xml at once, the head of new.html and the index at the end
// from the little they need (the count of new files, the areas' totals).
class SiteRenderer {
 public:
  // `boardname` heads every page; empty for none. `siteaddress` is where
  // the site is served, with a slash at its end, for the feed's links;
  // empty for none, and the feed's links are then the pages' names.
  // `lists` are the zip copies of the lists the index links to.
  SiteRenderer(sitedate rundate, std::string boardname, std::string siteaddress = "",
               std::vector<download> lists = {});
  // files.json before its first area's piece, and after the last one.
  std::string jsonhead() const;
  std::string jsontail() const;
  // The area's page (named by areapage), its piece of files.json, its
  // section of new.html and its entries of new.xml (both empty without new
  // files), kept until the next area.
  struct areatext {
    std::string_view page;
    std::string_view json;
    std::string_view newsection;
    std::string_view feed;
  };
  areatext addarea(const sitearea& area);
  // Hands the texts of an area on as they grow, each of the four to its
  // own drain, so that addarea keeps only their last pieces.
  void drainto(TextBuffer::drain page, TextBuffer::drain json, TextBuffer::drain newsection, TextBuffer::drain feed);
  // new.html is its head, the areas' sections and its tail.
  std::string newhead() const;
  std::string newtail() const;
  // new.xml, the Atom feed of the new files, is its head, the areas'
  // entries and its tail.
  std::string feedhead() const;
  static std::string feedtail();
  // The index handed to `write` a piece at a time.
  void writeindex(const TextBuffer::drain& write) const;

 private:
  struct areasummary {
    int number;
    std::string name;
    entries::tally sums;
  };
  // The page's title with the board's name, escaped.
  std::string titled(const std::string& title) const;
  std::string pagestart(const std::string& title, bool searches, bool feedlink) const;
  // The areas' files, new bytes and new files added up.
  entries::tally totals() const;
  // The pieces of addarea, each beside the rest of its subject: the area's
  // page and its section of new.html (sitepages.cc), its piece of
  // files.json (sitejson.cc), its entries of new.xml (sitefeed.cc).
  // `title` is the area's, escaped; `files` point to all of its files,
  // `newfiles` to its new ones.
  void writepage(const entries::tally& sums, const std::string& title, const std::vector<const sitefile*>& files);
  void writenewsection(const sitearea& area, const std::string& title, const std::vector<const sitefile*>& newfiles);
  void writejson(const sitearea& area);
  void writefeedentries(const sitearea& area, const std::string& title, const std::vector<const sitefile*>& newfiles);

  sitedate rundate_;
  std::string boardname_;
  std::string board_;  // the name escaped
  std::string siteaddress_;
  std::vector<download> lists_;
  std::vector<areasummary> areas_;
  // Used again for every area: a board's pages are many and large, and
  // fresh memory for each would cost more than the writing (make bench:
  // the board of 120,000 files with the web site, every page new).
  TextBuffer page_, json_, newsection_, feed_;
  int64_t newcount_ = 0;
};

}  // namespace web

#endif  // VELKARO_WEB_SITE_H_

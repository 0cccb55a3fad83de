// The site's folder holds the site and nothing the run didn't write: a run
// writes there only when the folder is missing or empty, or holds the record
// (".velkaro-site") of the names that runs wrote there. It creates, replaces
// and removes only names in its record, so a sysop's own index.html, an
// upload named like a page or a folder of other files is never touched.
#ifndef VELKARO_WEB_SITEFOLDER_H_
#define VELKARO_WEB_SITEFOLDER_H_

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/fs.h"
#include "host/runnames.h"

namespace web {

// The names a site's files can have: the fixed pages and "area-N.html".
bool issitepage(std::string_view name);

// The record's text: a heading, then one name to a line in byte order.
std::string formatrecord(const std::set<std::string>& names);
std::optional<std::set<std::string>> parserecord(std::string_view text);

// What a run found in the site's folder: the names runs wrote there, or,
// when the folder is not the site's, the first name that is not the site's
// and why.
struct sitefolder {
  std::set<std::string> written;
  std::string refused;
  std::string why;
  // The user whose record it is, when the site was written by runs as
  // another user.
  std::string owner = {};
  bool ok() const { return refused.empty(); }
};

// A folder without a record is taken as the site's when each of its files
// is a file the site's pages are (a site written before there was a
// record) or a leftover of a run.
sitefolder readsitefolder(host::Fs& fs, const std::string& folder);

}  // namespace web

#endif  // VELKARO_WEB_SITEFOLDER_H_

// Putting a rendered site into its folder so that a browser never finds half
// of it: every page is first written to a temporary name, and only when all
// are written are they renamed over the old pages, index.html last. Area
// pages of areas that are no longer listed go after that.
#ifndef VELKARO_WEB_SITEWRITE_H_
#define VELKARO_WEB_SITEWRITE_H_

#include <string>
#include <vector>

#include "host/fs.h"
#include "web/site.h"

namespace web {

// Where a page waits, written, for the commit.
std::string stagedpath(const std::string& folder, const std::string& name);

// Writes every page to its temporary name in `folder`, making the folder if
// it is missing. On failure nothing of it is left, the old site is as it was
// and the result names the file.
host::Status stagesite(host::Fs& fs, const std::string& folder,
                       const std::vector<page>& pages);

// Renames the staged pages over the old ones, index.html last, then removes
// the area pages that `pages` no longer has and temporaries that stopped runs
// left behind. A failed rename leaves the old index and the pages not yet
// renamed, and removes the staged rest.
host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<page>& pages);

// Removes the staged pages of a run that does not publish them.
void discardsite(host::Fs& fs, const std::string& folder, const std::vector<page>& pages);

}  // namespace web

#endif  // VELKARO_WEB_SITEWRITE_H_

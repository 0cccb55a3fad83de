// Making folders, which Fs does not offer: the web site's folder is made
// when it is missing.
#ifndef VELKARO_HOST_FOLDERS_H_
#define VELKARO_HOST_FOLDERS_H_

#include <string>

#include "host/fs.h"

namespace host {

// Makes `path` and the folders above it that are missing; succeeds when it
// is a folder already.
Status makefolders(const std::string& path);

}  // namespace host

#endif  // VELKARO_HOST_FOLDERS_H_

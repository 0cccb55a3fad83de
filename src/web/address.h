// The site's addresses on the web: where the site itself is served
// (HTMLURL), for the feed's links, and where each drive's folder is
// served (FILEURL_C for drive C:), for the links that download a file.
#ifndef VELKARO_WEB_ADDRESS_H_
#define VELKARO_WEB_ADDRESS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace web {

// An http or https address as a definition file gives it, as the address of
// a folder: with a slash at its end, to which the names below it are
// added. Bytes that an address can't hold as they are (say a letter of
// code page 437) are percent-encoded. nullopt for anything but http and
// https, for an address without a host, and for one with a query or a
// fragment, which names below it would end up in.
std::optional<std::string> folderaddress(std::string_view text);

// One segment of a path, percent-encoded (RFC 3986): every byte but the
// letters, digits and - . _ ~ as %XX.
std::string percentencoded(std::string_view segment);

struct siteaddresses {
  std::string site;                    // with a slash at its end; empty without one
  std::map<char, std::string> drives;  // by drive letter, upper case
};

// The address of the folder of an area's files, or empty when its drive
// is not served: the drive's address and the path below the drive's
// folder, each part percent-encoded. `dospath` is the area's path as its
// record has it; `folder` the host folder where its files were found,
// whose last components are the path below the drive's folder spelt as on
// the disk.
std::string areafolderaddress(const siteaddresses& addresses, std::string_view dospath, std::string_view folder);

// The address of a file named `name` in the folder at `folderaddress`.
std::string fileaddress(std::string_view folderaddress, std::string_view name);

}  // namespace web

#endif  // VELKARO_WEB_ADDRESS_H_

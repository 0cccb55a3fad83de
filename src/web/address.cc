#include "web/address.h"

#include <vector>

#include "host/console.h"

namespace web {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendescape(std::string& out, unsigned char byte) {
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool isalnum(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

bool unreserved(unsigned char byte) { return isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~'; }

// What an address may hold as it is (RFC 3986): the unreserved
// characters, the delimiters, and the % of an escape already made.
bool keptinaddress(unsigned char byte) {
  constexpr std::string_view kDelimiters = ":/[]@!$&'()*+,;=%";
  return unreserved(byte) || kDelimiters.find(static_cast<char>(byte)) != std::string_view::npos;
}

bool startsnocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The parts of a path between its separators, "." and empty ones left out.
std::vector<std::string_view> partsof(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t end = path.find_first_of(separators);
    std::string_view part = path.substr(0, end);
    if (!part.empty() && part != ".") parts.push_back(part);
    path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
  }
  return parts;
}

// A name as the disk spells it: the host's bytes, or on a host whose names
// the program holds in code page 437, their UTF-8, as web servers there
// take names in addresses.
std::string diskspelling(std::string_view name) {
  return host::kNamesAreBytes ? std::string(name) : host::cp437toutf8(name);
}

// `text` with every byte that `kept` doesn't take percent-encoded.
std::string encoded(std::string_view text, bool (*kept)(unsigned char)) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (kept(byte))
      out += c;
    else
      appendescape(out, byte);
  }
  return out;
}

}  // namespace

std::optional<std::string> folderaddress(std::string_view text) {
  size_t schemelength = startsnocase(text, "https://") ? 8 : startsnocase(text, "http://") ? 7 : 0;
  if (schemelength == 0 || text.size() == schemelength || text[schemelength] == '/') return std::nullopt;
  if (text.find_first_of("?#") != std::string_view::npos) return std::nullopt;
  std::string address = encoded(text, keptinaddress);
  if (address.back() != '/') address += '/';
  return address;
}

std::string percentencoded(std::string_view segment) { return encoded(segment, unreserved); }

std::string areafolderaddress(const siteaddresses& addresses, std::string_view dospath, std::string_view folder) {
  if (dospath.size() < 2 || dospath[1] != ':') return "";
  char drive = dospath[0] >= 'a' && dospath[0] <= 'z' ? static_cast<char>(dospath[0] - 'a' + 'A') : dospath[0];
  auto served = addresses.drives.find(drive);
  if (served == addresses.drives.end()) return "";
  // The folder ends in the path below the drive's folder, as many parts as
  // the DOS path has, spelt as they were found.
  size_t below = partsof(dospath.substr(2), "\\/").size();
  std::vector<std::string_view> parts = partsof(folder, host::kNamesAreBytes ? "/" : "/\\");
  if (parts.size() < below) return "";
  std::string address = served->second;
  for (size_t i = parts.size() - below; i < parts.size(); ++i) address += percentencoded(diskspelling(parts[i])) + '/';
  return address;
}

std::string fileaddress(std::string_view folderaddress, std::string_view name) {
  return std::string(folderaddress) + percentencoded(diskspelling(name));
}

}  // namespace web

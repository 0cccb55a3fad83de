#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "host/messages.h"

namespace host {

namespace {

constexpr const char* kDomain = "velkaro";

// The folder of the catalogs: the one VELKARO_LOCALEDIR names; else the
// folder "locale" beside the program, where a build folder has them (an
// installed program has none there: /usr/bin/locale is a program); else
// the one the program was installed with.
std::string catalogfolder() {
  const char* named = std::getenv("VELKARO_LOCALEDIR");
  if (named && *named) return named;
  std::string program(4096, '\0');
  ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  if (length > 0 && static_cast<size_t>(length) < program.size()) {
    program.resize(static_cast<size_t>(length));
    std::string beside = program.substr(0, program.rfind('/') + 1) + "locale";
    struct stat st;
    if (::stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return beside;
  }
  return VELKARO_LOCALEDIR;
}

}  // namespace

bool pickcatalog() {
  // Only the messages follow the locale: numbers, character classes and the
  // system's reasons in messages (strerror, which reads the C locale, see
  // Status::fromerrno) stay as they are. A locale that is named but not
  // installed can't be set and leaves the C locale: German, as cron gets.
  if (!std::setlocale(LC_MESSAGES, "")) return false;
  if (!bindtextdomain(kDomain, catalogfolder().c_str())) return false;
  return bind_textdomain_codeset(kDomain, "UTF-8") != nullptr;
}

std::optional<std::string> lookup(const std::string& utf8) {
  // gettext hands back its argument itself when it has no translation, the
  // case under the C and POSIX locales and for German.
  const char* found = dgettext(kDomain, utf8.c_str());
  if (found == utf8.c_str()) return std::nullopt;
  return std::string(found);
}

}  // namespace host

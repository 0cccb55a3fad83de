#include <libintl.h>

#include <clocale>
#include <cstdlib>

#include "host/messages.h"

namespace host {

namespace {

constexpr const char* kDomain = "velkaro";

}  // namespace

bool pickcatalog() {
  // Only the messages follow the locale: numbers, character classes and the
  // system's reasons in messages (strerror, which reads the C locale, see
  // Status::fromerrno) stay as they are. A locale that is named but not
  // installed can't be set and leaves the C locale: German, as cron gets.
  if (!std::setlocale(LC_MESSAGES, "")) return false;
  const char* folder = std::getenv("VELKARO_LOCALEDIR");
  if (!bindtextdomain(kDomain, folder && *folder ? folder : VELKARO_LOCALEDIR)) return false;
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

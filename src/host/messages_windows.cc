#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/messages.h"
#include "host/winapi.h"

namespace host {

namespace {

// The English catalog, made from po/en.po at build time: a static program
// brings its texts along instead of looking for catalog files beside it.
struct catalogentry {
  const char* german;
  const char* english;
};
const catalogentry kEnglish[] = {
#include "english.inc"
};

enum class tongue { german, english, other };

tongue tongueof(std::string_view name) {
  auto is = [&](std::string_view code) {
    return name.starts_with(code) && (name.size() == code.size() || std::strchr("_.@", name[code.size()]));
  };
  return is("en") ? tongue::english : is("de") ? tongue::german : tongue::other;
}

const char* variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

bool pickcatalog() {
  // As GNU gettext reads the environment on Windows too: the first of
  // LC_ALL, LC_MESSAGES and LANG that is set names the locale, whose
  // language LANGUAGE's list replaces unless the locale is C or POSIX.
  // Without any of them the user's interface language decides.
  const char* locale = variable("LC_ALL");
  if (!locale) locale = variable("LC_MESSAGES");
  if (!locale) locale = variable("LANG");
  if (!locale) return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH;
  std::string_view name(locale);
  if (name == "C" || name == "POSIX" || name.starts_with("C.")) return false;
  std::string_view list = variable("LANGUAGE") ? variable("LANGUAGE") : locale;
  while (!list.empty()) {
    size_t colon = list.find(':');
    tongue wanted = tongueof(list.substr(0, colon));
    if (wanted != tongue::other) return wanted == tongue::english;
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return false;
}

std::optional<std::string> lookup(const std::string& utf8) {
  for (const catalogentry& entry : kEnglish)
    if (utf8 == entry.german) return std::string(entry.english);
  return std::nullopt;
}

}  // namespace host

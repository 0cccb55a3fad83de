// Console messages in the sysop's language. velkaro's messages are written
// in German, in code page 437, as the program has always printed them; a
// translation is looked up by that text in a message catalog (po/LANG.po)
// and handed back in code page 437 like every other console text.
//
// A new message: wrap its literal in host::tr, `make po` to add it to the
// catalogs, translate it there; see HACKING.md.
#ifndef VELKARO_HOST_MESSAGES_H_
#define VELKARO_HOST_MESSAGES_H_

#include <optional>
#include <string>

namespace host {

// Picks the language of the messages once, before the first message: the
// locale's messages category as gettext reads it (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) on POSIX, whose catalogs are in the folder the
// environment variable VELKARO_LOCALEDIR names or else the one the program
// was installed with; on Windows the same variables when one names a
// locale, else the user's interface language, with the English texts built
// into the program. Until it is called every message stays German.
void chooselanguage();

// `german` in the chosen language, in code page 437: `german` itself when
// the catalog has no translation, or one that code page 437 can't show.
const char* tr(const char* german) __attribute__((format_arg(1)));

// What each host supplies: whether a language with a catalog was chosen
// (false: German), and the translation of a UTF-8 text in it.
bool pickcatalog();
std::optional<std::string> lookup(const std::string& utf8);

}  // namespace host

#endif  // VELKARO_HOST_MESSAGES_H_

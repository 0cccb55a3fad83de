// The Windows build's English rows (cmake/embedcatalog.cmake's reading of
// po/en.po) against gettext's reading of the same catalog as msgfmt
// compiled it: every translation, multi-line texts and semicolons
// included.
#include <gtest/gtest.h>
#include <libintl.h>
#include <locale.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

struct catalogentry {
  const char* german;
  const char* english;
};
const catalogentry kEnglish[] = {
#include "english.inc"
};

// The entries of po/en.po, its header left out.
size_t entriesinpo() {
  std::ifstream po(VELKARO_SOURCE_DIR "/po/en.po");
  size_t count = 0;
  for (std::string line; std::getline(po, line);) count += line.starts_with("msgid ");
  return count - 1;
}

TEST(Catalog, WindowsRowsHoldWhatMsgfmtMadeOfTheCatalog) {
  ASSERT_EQ(std::size(kEnglish), entriesinpo());
  locale_t english = newlocale(LC_MESSAGES_MASK, "en_US.UTF-8", locale_t{});
  if (!english) GTEST_SKIP() << "en_US.UTF-8 is not installed";
  freelocale(english);
  // gettext's own state, for this test alone.
  std::string before = setlocale(LC_MESSAGES, nullptr);
  const char* language = getenv("LANGUAGE");
  std::optional<std::string> languagebefore = language ? std::optional<std::string>(language) : std::nullopt;
  unsetenv("LANGUAGE");
  setlocale(LC_MESSAGES, "en_US.UTF-8");
  bindtextdomain("velkaro", VELKARO_CATALOGS);
  bind_textdomain_codeset("velkaro", "UTF-8");
  for (const catalogentry& entry : kEnglish) EXPECT_STREQ(dgettext("velkaro", entry.german), entry.english);
  setlocale(LC_MESSAGES, before.c_str());
  if (languagebefore) setenv("LANGUAGE", languagebefore->c_str(), 1);
}

}  // namespace

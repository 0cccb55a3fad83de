// The language of the console messages, chosen by the program itself at
// its start: runs of the program in a child process under one environment
// after another. The run fails early on a listing whose folder is missing,
// which prints the banner and a message with a character beyond ASCII,
// then the host path and the system's reason, the same in every language.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <locale.h>
#endif

#include <string>
#include <vector>

#include "driver/run.h"
#include "tests/board.h"
#include "tests/child.h"

namespace {

using testutil::Board;
using testutil::Child;

// The terminal shows UTF-8 on POSIX; a Windows program whose output is a
// pipe writes code page 437.
#ifdef _WIN32
#define O_UMLAUT "\x94"
#else
#define O_UMLAUT "\xC3\xB6"
#endif

const std::string kBanner = std::string("\n\n") + driver::kVersionLine + "\n";
const std::string kGerman = kBanner +
                            "Dateiliste und Neuheitenliste der Dateibereiche\n\n\n"
                            "Ausgabedatei C:\\NOWHERE\\FILES.TXT konnte nicht ge" O_UMLAUT "ffnet werden\n";
const std::string kEnglish = kBanner +
                             "File list and new-files list of the file areas\n\n\n"
                             "Output file C:\\NOWHERE\\FILES.TXT could not be opened\n";

struct Case {
  const char* what;
  std::vector<std::string> environment;
  const std::string* says;
  std::vector<const char*> locales;  // that must be installed for the case
};

// Whether the system has `name` (POSIX); Windows has no locales to install.
bool installed(const char* name) {
#ifdef _WIN32
  (void)name;
  return true;
#else
  locale_t locale = newlocale(LC_MESSAGES_MASK, name, locale_t{});
  if (locale) freelocale(locale);
  return locale != locale_t{};
#endif
}

std::string runwith(const Board& board, const std::vector<std::string>& environment, int& status) {
  Child child(VELKARO_PROGRAM, board.at(""), environment);
  std::string seen;
  status = child.finish(seen);
  return seen;
}

const std::vector<std::string> kNoLocale = {"LC_ALL=", "LC_MESSAGES=", "LANG=", "LANGUAGE="};

std::vector<std::string> with(std::vector<std::string> settings) {
  std::vector<std::string> environment = kNoLocale;
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

TEST(Language, GermanUnlessTheLocaleAsksForEnglish) {
  const Case cases[] = {
#ifndef _WIN32
      // Windows asks the user's interface language when no variable is set.
      {"nothing set, as under cron", kNoLocale, &kGerman, {}},
      // gettext reads LANGUAGE only where the locale is not C.
      {"LANGUAGE alone", with({"LANGUAGE=en"}), &kGerman, {}},
      {"a locale that is not installed", with({"LANG=en_ZZ.UTF-8"}), &kGerman, {}},
      // The lines of the service's environment file, for a server that
      // has no English locale installed.
      {"LANGUAGE over C.UTF-8", with({"LANG=C.UTF-8", "LANGUAGE=en"}), &kEnglish, {"C.UTF-8"}},
      // The program in the build folder finds the catalogs beside it.
      {"no VELKARO_LOCALEDIR", with({"VELKARO_LOCALEDIR=", "LANG=C.UTF-8", "LANGUAGE=en"}), &kEnglish, {"C.UTF-8"}},
#endif
      {"C", with({"LC_ALL=C"}), &kGerman, {}},
      {"POSIX", with({"LANG=POSIX"}), &kGerman, {}},
      {"a locale of no language that has a catalog", with({"LANG=xx_YY.UTF-8"}), &kGerman, {}},
      {"German", with({"LANG=de_DE.UTF-8"}), &kGerman, {"de_DE.UTF-8"}},
      {"German with English after it", with({"LANG=de_DE.UTF-8", "LANGUAGE=de:en"}), &kGerman, {"de_DE.UTF-8"}},
      {"English", with({"LANG=en_US.UTF-8"}), &kEnglish, {"en_US.UTF-8"}},
      {"English in Latin-1", with({"LC_ALL=en_US"}), &kEnglish, {"en_US"}},
      {"LC_MESSAGES over LANG", with({"LANG=de_DE.UTF-8", "LC_MESSAGES=en_US.UTF-8"}), &kEnglish,
       {"de_DE.UTF-8", "en_US.UTF-8"}},
      {"LC_ALL over LC_MESSAGES", with({"LC_MESSAGES=en_US.UTF-8", "LC_ALL=de_DE.UTF-8"}), &kGerman,
       {"de_DE.UTF-8", "en_US.UTF-8"}},
      {"LANGUAGE over a German locale", with({"LANG=de_DE.UTF-8", "LANGUAGE=fr:en:de"}), &kEnglish,
       {"de_DE.UTF-8"}},
  };
  // A run that fails changes nothing, so one board serves every case.
  Board board;
  std::string deftext = board.read(board.at("VELKARO.DEF"));
  deftext.replace(deftext.find("LISTS\\FILES"), 5, "NOWHERE");
  board.write(board.at("VELKARO.DEF"), deftext);
  int status = 0;
  std::string under_c = runwith(board, {}, status);
  ASSERT_TRUE(under_c.starts_with(kGerman)) << under_c;
  const std::string detail = under_c.substr(kGerman.size());
  for (const Case& c : cases) {
    bool can = true;
    for (const char* locale : c.locales) can = can && installed(locale);
    if (!can) {
      std::printf("skipped, locale not installed: %s\n", c.what);
      continue;
    }
    EXPECT_EQ(runwith(board, c.environment, status), *c.says + detail) << c.what;
    EXPECT_EQ(status, 1) << c.what;
  }
}

}  // namespace

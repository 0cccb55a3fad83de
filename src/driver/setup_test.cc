#include "driver/setup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/defget.h"
#include "tests/testutil.h"

namespace driver {
namespace {

const std::string kKeys =
    "OUTPUT L.TXT\r\nNEWFIL N.TXT\r\nFILECFG F.PRO\r\n!FILEFLAGS -\r\nFILEFLAGS -\r\nFILEACCESS 10\r\n"
    "NEWDAYS 5\r\nLOSTTEXT none\r\n";

struct checked {
  std::string said;
  long long warnings;
};

checked check(const std::string& text) {
  testutil::CapturingConsole console;
  checkdefinition(text, "VELKARO.DEF", console);
  return {console.text(), console.warnings()};
}

TEST(CheckDefinition, WarnsOfWhatTheSysopGotWrong) {
  struct Case {
    const char* what;
    std::string text;
    std::string said;  // empty: nothing
  } cases[] = {
      {"the keys velkaro reads, a comment, a drive, a line value",
       kKeys + "# HTMLTITEL is a comment\r\nDRIVE_C c\r\nHTMLTITLE My # 1 BBS\r\n", ""},
      {"a swapped pair of letters", "HTMLTITEL Board\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel HTMLTITEL; ist HTMLTITLE gemeint?\n"},
      {"a letter too many, on a later line", "\r\n# x\r\nHTMLDIRR www\r\n",
       "VELKARO.DEF, Zeile 3: unbekannter Schl\x81ssel HTMLDIRR; ist HTMLDIR gemeint?\n"},
      {"letter case", "lostText x\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel lostText; ist LOSTTEXT gemeint?\n"},
      {"a drive key without its underscore", "DRIVEd d\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel DRIVEd; ist DRIVE_D gemeint?\n"},
      {"nothing near", "COLOUR blue\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel COLOUR, die Zeile gilt nicht\n"},
      {"control bytes in a key", "\x1B[2J x\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel \\x1B[2J, die Zeile gilt nicht\n"},
      {"twice: the first wins", "OUTPUT A\r\nOUTPUT B\r\n",
       "VELKARO.DEF, Zeile 2: OUTPUT steht schon in Zeile 1, die gilt; diese Zeile gilt nicht\n"},
      {"a key alone, then with its value", "OUTPUT\r\nOUTPUT B\r\n",
       "VELKARO.DEF, Zeile 1: OUTPUT ohne Wert, die Zeile gilt nicht\n"},
      {"blanks in the lost text", "LOSTTEXT No description\r\n",
       "VELKARO.DEF, Zeile 1: LOSTTEXT nimmt ein Wort: es gilt \"No\", \"description\" wird nicht gelesen; "
       "Leerzeichen werden als _ geschrieben\n"},
      {"words after a path", "OUTPUT C:\\MY LISTS\\A.TXT\r\n",
       "VELKARO.DEF, Zeile 1: OUTPUT nimmt ein Wort: es gilt \"C:\\MY\", \"LISTS\\A.TXT\" wird nicht gelesen\n"},
      {"a comment after a value", "NEWDAYS 14   # two weeks\r\n", ""},
      {"a UTF-8 lost text", "LOSTTEXT M\xC3\xBChle\r\n",
       "VELKARO.DEF, Zeile 1: LOSTTEXT ist UTF-8, gelesen wird Codepage 437\n"
       "  umwandeln mit: iconv -f UTF-8 -t CP437 VELKARO.DEF > VELKARO.DEF.437 && mv VELKARO.DEF.437 VELKARO.DEF\n"},
      // The site shows a title as a host spells names.
      {"a UTF-8 title", "HTMLTITLE M\xC3\xBChle BBS\r\n",
#ifdef _WIN32
       "VELKARO.DEF, Zeile 1: HTMLTITLE ist UTF-8, gelesen wird Codepage 437\n"
       "  umwandeln mit: iconv -f UTF-8 -t CP437 VELKARO.DEF > VELKARO.DEF.437 && mv VELKARO.DEF.437 VELKARO.DEF\n"
#else
       ""
#endif
      },
      {"a code page 437 title", "HTMLTITLE M\x81hle BBS\r\n", ""},
      {"a line longer than a read counts once", std::string(300, 'x') + "\r\nOUTPUT A\r\nOUTPUT B\r\n",
       "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel " + std::string(254, 'x') +
           ", die Zeile gilt nicht\n"
           "VELKARO.DEF, Zeile 1: unbekannter Schl\x81ssel " + std::string(46, 'x') +
           ", die Zeile gilt nicht\n"
           "VELKARO.DEF, Zeile 3: OUTPUT steht schon in Zeile 2, die gilt; diese Zeile gilt nicht\n"},
  };
  for (const Case& c : cases) {
    checked result = check(c.text);
    EXPECT_EQ(result.said, c.said) << c.what;
    EXPECT_EQ(result.warnings, std::count(c.said.begin(), c.said.end(), '\n') -
                                   (c.said.find("  umwandeln") != std::string::npos))
        << c.what;
  }
}

// Every key the settings are read by is known to the check, and the table
// names no key twice.
TEST(CheckDefinition, KnowsEveryKeyTheSettingsRead) {
  testutil::CapturingConsole console;
  runfailure failure;
  std::optional<settings> values = readsettings(
      kKeys + "HTMLDIR www\r\nHTMLTITLE T\r\nLOCKWAIT 5\r\nAPPEND NO\r\nSTRICT YES\r\nDRIVE_Z z\r\n"
                  "HTMLURL https://bbs.example/files/\r\nFILEURL_C https://bbs.example/c/\r\n",
      "D.DEF", console, failure);
  ASSERT_TRUE(values);
  EXPECT_EQ(console.text(), "");
  EXPECT_FALSE(values->append);
  EXPECT_TRUE(values->strict);
  for (const defkey& a : kDefinitionKeys)
    EXPECT_EQ(std::count_if(std::begin(kDefinitionKeys), std::end(kDefinitionKeys),
                            [&](const defkey& b) { return a.name == b.name; }),
              1)
        << a.name;
}

TEST(CheckDefinition, YesOrNoKeysTakeNothingElse) {
  testutil::CapturingConsole console;
  runfailure failure;
  EXPECT_FALSE(readsettings(kKeys + "APPEND no\r\n", "D.DEF", console, failure));
  say(console, failure);
  EXPECT_EQ(console.text(), "Ungueltiger Wert no fuer APPEND in Def-Datei D.DEF: erlaubt ist YES oder NO\n");
  testutil::CapturingConsole defaults;
  std::optional<settings> values = readsettings(kKeys, "D.DEF", defaults, failure);
  ASSERT_TRUE(values);
  EXPECT_TRUE(values->append);
  EXPECT_FALSE(values->strict);
}

}  // namespace
}  // namespace driver

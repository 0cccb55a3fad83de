#include "driver/failure.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace driver {
namespace {

// A name or a path from the definition file, the area file or the disk is
// said with its control bytes escaped, whatever went wrong.
TEST(SayFailure, EscapesTheControlBytesOfNamesAndPaths) {
  using kind = runfailure::kind;
  struct Case {
    runfailure failure;
    const char* said;
  } const cases[] = {
      {{kind::runname, "C:\\L\x1B[2J\\.velkaro-lock", "", "", "", "NEWFIL"},
       "NEWFIL (C:\\L\\x1B[2J\\.velkaro-lock) tr\x84gt einen Namen, den velkaro f\x81r eigene Dateien braucht; es "
       "wird nichts geschrieben\n"},
      {{kind::foreignlink, "C:\\L\x07.TXT", "/l\x07/L.TXT", "", "ev\x1Bl", "OUTPUT"},
       "OUTPUT (C:\\L\\x07.TXT): der Verweis /l\\x07/L.TXT geh\x94rt ev\\x1Bl, weder dem Benutzer dieses Laufs noch "
       "root; es wird nichts geschrieben\n"},
      {{kind::journalrunning, "", "/l\x1B/F.TXT.velkaro-journal", ""},
       "Das Journal /l\\x1B/F.TXT.velkaro-journal geh\x94rt einem Lauf, der noch schreibt; keine Ausgabedatei wurde "
       "veraendert.\n"},
      {{kind::notsite, "C:\\WWW", "/www/a\x1B", "not the site's", "a\x1B"},
       "Der Ordner C:\\WWW (HTMLDIR) enthaelt a\\x1B, das nicht von velkaro stammt; die Web-Seiten brauchen einen "
       "leeren Ordner fuer sich.\n  /www/a\\x1B: not the site's\n"},
  };
  for (const Case& c : cases) {
    testutil::CapturingConsole console;
    say(console, c.failure);
    EXPECT_EQ(console.text(), c.said);
  }
}

}  // namespace
}  // namespace driver

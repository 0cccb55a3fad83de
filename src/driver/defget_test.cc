/*
 * Runs the lookups and the number parser on small texts held in strings. Most tests are tables
 * that pair an input with the expected value or nullopt, and a failing case prints its label or
 * its text. Two tests instead build one input by hand to pin where a line is cut: at the piece
 * length and at a NUL byte.
 */
#include "driver/defget.h"

#include <gtest/gtest.h>

namespace driver {
namespace {

TEST(DefLookup, FindsTheFirstLineThatCarriesTheKey) {
  struct Case {
    const char* what;
    // A std::string, so that a case can give a length and keep the bytes behind a NUL. The Ctrl-Z
    // literal is split because B is a hex digit and would join the escape.
    std::string text;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"plain", "OUTPUT LIST.TXT\r\n", "OUTPUT", "LIST.TXT"},
      {"first word of the value", "OUTPUT LIST.TXT and more\r\n", "OUTPUT", "LIST.TXT"},
      {"leading blanks and a tab", "   \tOUTPUT\tLIST.TXT\r\n", "OUTPUT", "LIST.TXT"},
      {"first line wins", "OUTPUT A\r\nOUTPUT B\r\n", "OUTPUT", "A"},
      {"comment", "#OUTPUT A\r\nOUTPUT B\r\n", "OUTPUT", "B"},
      {"comment only", "# OUTPUT A\r\n", "OUTPUT", std::nullopt},
      {"case-sensitive", "output A\r\n", "OUTPUT", std::nullopt},
      {"key alone keeps its line end", "OUTPUT\r\nX Y\r\n", "OUTPUT", std::nullopt},
      {"key and blanks only", "OUTPUT   \r\nOUTPUT B\r\n", "OUTPUT", "B"},
      {"key alone on an unterminated last line", "OUTPUT", "OUTPUT", std::nullopt},
      {"a prefix is another key", "FILEFLAGS A\r\n!FILEFLAGS B\r\n", "!FILEFLAGS", "B"},
      {"value ends at the line end", "NEWDAYS 7\n", "NEWDAYS", "7"},
      {"Ctrl-Z ends the file", "A 1\r\n\x1A" "B 2\r\n", "B", std::nullopt},
      {"a NUL ends the line", std::string("OUTPUT\0 X\r\n", 11), "OUTPUT", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(deflookup(c.text, c.key), c.value) << c.what;
}

// A value of blanks only counts as none, and the search goes on to the next line with the key.
TEST(DefLookup, AWholeLineValueKeepsItsBlanksAndHashes) {
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> value;
  } cases[] = {
      {"words", "HTMLTITLE The Dark Side BBS\r\n", "The Dark Side BBS"},
      {"blanks at both ends and inside", "HTMLTITLE \t  Dark   Side \t \r\n", "Dark   Side"},
      {"a hash is part of it", "HTMLTITLE Board #1 # not a comment\r\n", "Board #1 # not a comment"},
      {"blanks only: the next line", "HTMLTITLE   \r\nHTMLTITLE Second\r\n", "Second"},
      {"commented out", "# HTMLTITLE Old\r\n", std::nullopt},
      {"code page 437 bytes as they are", "HTMLTITLE \x84\x94\x81 & <b>\n", "\x84\x94\x81 & <b>"},
      {"unterminated last line", "HTMLTITLE Last", "Last"},
  };
  for (const Case& c : cases) EXPECT_EQ(deflookupline(c.text, "HTMLTITLE"), c.value) << c.what;
}

TEST(DefLookup, LongLinesAreReadIn254CharacterPieces) {
  // The second piece of a long line starts with a key of its own.
  std::string text = std::string(254, 'x') + "KEY value\r\n";
  EXPECT_EQ(deflookup(text, "KEY"), "value");
  // 252 x, a blank and the K fill the first 254 characters, so the second piece starts with EY and
  // KEY is the first word of neither.
  std::string text2 = std::string(252, 'x') + " KEY value\r\n";
  EXPECT_EQ(deflookup(text2, "KEY"), std::nullopt);
}

TEST(DefLookup, NulInsideALineCutsIt) {
  // The length 12 takes in the NUL and the four characters around the line's end; the value stops
  // at the NUL.
  std::string text("OUTPUT A\0B\r\n", 12);
  EXPECT_EQ(deflookup(text, "OUTPUT"), "A");
}

// 65536 against a high of 65535 is not past high + 1, so the final range check refuses it; the
// long run of nines leaves the loop at 99999, before it could overflow.
TEST(DefNumber, TakesWholeNumbersInTheirRangeOnly) {
  struct Case {
    const char* text;
    long low, high;
    std::optional<long> value;
  } cases[] = {
      {"0", 0, 65535, 0},           {"65535", 0, 65535, 65535}, {"00100", 0, 65535, 100},
      {"+7", 0, 65535, 7},          {"-0", 0, 65535, 0},        {"65536", 0, 65535, std::nullopt},
      {"-1", 0, 65535, std::nullopt}, {"lots", 0, 65535, std::nullopt}, {"12xyz", 0, 65535, std::nullopt},
      {"", 0, 65535, std::nullopt}, {"+", 0, 65535, std::nullopt}, {"1 2", 0, 65535, std::nullopt},
      {"99999999999999999999999", 0, 65535, std::nullopt},
      {"-32768", -32768, 32767, -32768}, {"32767", -32768, 32767, 32767},
      {"-32769", -32768, 32767, std::nullopt}, {"32768", -32768, 32767, std::nullopt},
      {"two_weeks", -32768, 32767, std::nullopt}, {"-014", -32768, 32767, -14},
  };
  for (const Case& c : cases) EXPECT_EQ(defnumber(c.text, c.low, c.high), c.value) << c.text;
}

}  // namespace
}  // namespace driver

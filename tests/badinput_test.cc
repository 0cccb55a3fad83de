// Whole runs on broken, hostile and oversized input: every one must end with
// a defined exit status and a message where one is due, never a crash, and
// the listing it leaves must still keep its line numbers right.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "areas/arearec.h"
#include "host/fs.h"
#include "tests/forwardingfs.h"
#include "tests/listingcheck.h"
#include "tests/testutil.h"

namespace {

using testutil::arearecord;
using testutil::readfile;
using testutil::splitlines;
using testutil::writefile;

// The generator's sequence is fixed by the standard, so a given seed yields the same bytes on each
// run and platform, and a failing case can be repeated. Bytes are the low eight bits of successive
// draws, so NUL, CR, LF and Ctrl-Z can all turn up in them.
std::string randombytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The search resumes one character after the last match, not after its end, so overlapping matches
// count: "aa" is found twice in "aaa". An empty piece would match at each position, the end
// included, and give the length plus one.
size_t occurrences(std::string_view text, std::string_view piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Opens nothing whose path ends in one of the given names, as if it had no
// read or write permission: a way to test that as root, which may open all.
class DenyingFs : public testutil::ForwardingFs {
 public:
  // The names are compared with the last component of a path, so an entry must be a bare file
  // name; one with a folder in it would never match. Just the two opening calls are overridden;
  // the rest of the file system behaves as inherited.
  explicit DenyingFs(std::set<std::string> denied) : denied_(std::move(denied)) {}
  std::unique_ptr<host::SequentialFile> openread(const std::string& path,
                                                 host::Status* status) override {
    if (denies(path)) return fail<host::SequentialFile>(status);
    return ForwardingFs::openread(path, status);
  }
  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override {
    // The check comes before the forwarding call, so a denied file is neither created nor
    // truncated.
    if (denies(path)) return fail<host::WritableFile>(status);
    return ForwardingFs::openwrite(path, mode, status);
  }

 private:
  bool denies(const std::string& path) const {
    return denied_.count(std::filesystem::path(path).filename().string()) > 0;
  }
  // One template serves both kinds of file. The caller may pass no status, hence the check; the
  // null pointer alone then tells of the failure.
  template <typename File>
  static std::unique_ptr<File> fail(host::Status* status) {
    if (status) *status = host::Status::fromerrno(EACCES);
    return nullptr;
  }
  std::set<std::string> denied_;
};

// LOSTTEXT is the text listed for a file without a description; its underscore comes out as a
// blank, so the tests look for "No description". Tests that need another value put their own line
// in front through writedef.
constexpr std::string_view kSettings =
    "OUTPUT LIST.TXT\r\n"
    "NEWFIL NEW.TXT\r\n"
    "FILECFG FILECFG.PRO\r\n"
    "!FILEFLAGS -\r\n"
    "FILEFLAGS -\r\n"
    "FILEACCESS 65535\r\n"
    "NEWDAYS 10\r\n"
    "LOSTTEXT No_description\r\n";

// A board in a temporary folder, run with that folder as working directory.
class BadInput : public ::testing::Test {
 protected:
  // `first` comes before the usual settings, so its keys win.
  void writedef(std::string_view first = "") { writefile(at("VELKARO.DEF"), std::string(first) + std::string(kSettings)); }
  // The bytes are written as given, so a test can pass records that are damaged, cut short or
  // absent.
  void writeareas(std::string_view records) { writefile(at("FILECFG.PRO"), records); }
  // One area "Files" reading the folder FILES with its FILES.BBS.
  void writeonearea(std::string_view descriptions) {
    writeareas(arearecord("Files", "FILES\\FILES.BBS", "FILES", 0, 0));
    writefile(at("FILES/FILES.BBS"), descriptions);
  }
  std::string at(std::string_view name) const { return dir_.at(name); }
  std::string listing() const { return readfile(at("LIST.TXT")); }
  bool exists(std::string_view name) const { return std::filesystem::exists(at(name)); }

  int run(std::vector<std::string> args = {"VELKARO.DEF"}) { return runon(fs_, std::move(args)); }
  // Each run gets a console of its own, and console_ is replaced when it ends: console() tells of
  // the latest run alone. The files stay in the folder between runs of one test, which the tests
  // of two runs depend on.
  int runon(host::Fs& fs, std::vector<std::string> args = {"VELKARO.DEF"}) {
    testutil::CapturingConsole console;
    int status = testutil::runprogram(dir_.path(), fs, console, {124, 2, 15}, args);
    console_ = console.text();
    return status;
  }
  const std::string& console() const { return console_; }

  // A run that went through both passes: "ready." and the closing lines.
  void expectcomplete() const {
    EXPECT_NE(console_.find("ready."), std::string::npos) << console_;
    EXPECT_NE(listing().find("Created with VELKARO"), std::string::npos);
  }

  // The qualification is needed: without it the name would find this member, which takes no
  // argument, and not the shared check. The listing is read from disk at the time of the call.
  void expectlinenumbers() const { testutil::expectlinenumbers(listing()); }

 private:
  // GoogleTest builds a new fixture object for each test and each parameter, so no board sees the
  // files of another.
  testutil::TempDir dir_;
  host::HostFs fs_;
  std::string console_;
};

// A table of cases, each run on a board of its own; a case names itself in
// `what`.
template <typename Case>
class BadInputTable : public BadInput, public ::testing::WithParamInterface<Case> {};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the raw bytes of the struct. The constraint keeps it from being picked for types that
// have no `what`.
template <typename Case>
  requires requires(const Case& c) { c.what; }
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

// The result becomes part of the test's name, so `what` must be unique within its table and made
// of letters and digits, without blanks.
template <typename Case>
std::string casename(const ::testing::TestParamInfo<Case>& info) {
  return info.param.what;
}

// --- The area file -------------------------------------------------------

TEST_F(BadInput, AreaFileOfRandomBytes) {
  writedef();
  std::string records = randombytes(20 * areas::kRecordSize + 100, 7);
  writeareas(records);
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  // The expected number comes from decoding the same random bytes: a record whose name decodes as
  // empty gets no "Line: =" in the listing. The loop takes whole records and passes over an
  // incomplete tail.
  size_t named = 0;
  for (size_t at = 0; at + areas::kRecordSize <= records.size(); at += areas::kRecordSize)
    named += !areas::decodearea(std::string_view(records).substr(at, areas::kRecordSize)).name.empty();
  EXPECT_EQ(occurrences(listing(), "Line: ="), named);
  // "#####" is the placeholder that stands where a line number belongs; one left over would mean a
  // number was never filled in.
  EXPECT_EQ(listing().find("#####"), std::string::npos);
}

TEST_F(BadInput, AreaFileOfZeroLength) {
  writedef();
  writeareas("");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  EXPECT_NE(listing().find("Total Files: 0 "), std::string::npos);
  EXPECT_EQ(readfile(at("NEW.TXT")), "");
  EXPECT_EQ(readfile(at("DUPELST.TXT")), "");
}

// The folder EMPTY is never made, so all 10000 areas are reported as not available. They must
// still have their line numbers filled in and their folder named in fdsearch.ctl.
TEST_F(BadInput, AreaFileOfTenThousandRecords) {
  writedef();
  std::string records;
  for (int i = 0; i < 10000; ++i) records += arearecord("Area_" + std::to_string(i), "NONE.BBS", "EMPTY", 0, 0);
  writeareas(records);
  EXPECT_EQ(run(), 0);
  expectcomplete();
  std::string text = listing();
  EXPECT_EQ(occurrences(text, "NOT AVAILABLE  **"), 10000u);
  EXPECT_EQ(occurrences(text, " =#####= "), 0u);
  EXPECT_NE(text.find("Total Files: 0 "), std::string::npos);
  EXPECT_EQ(occurrences(readfile(at("fdsearch.ctl")), "EMPTY\\\r\n"), 10000u);
}

TEST_F(BadInput, AreaFieldsThatFillAll80Bytes) {
  writedef();
  std::string name(80, 'N'), listpath(80, 'L'), filepath(80, 'D');
  writeareas(arearecord(name, listpath, filepath, 0, 0));
  writefile(at(filepath + "/A.ZIP"), "zip");
  writefile(at(listpath), "A.ZIP Found through an 80-byte path\r\n");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  std::string text = listing();
  // The contents entry cuts the name to 69 characters. The blanks on both sides pin the length: 68
  // or 70 would not match. The title line checked next carries all 80.
  EXPECT_NE(text.find(" " + name.substr(0, 69) + " =00011= \r\n"), std::string::npos);
  EXPECT_NE(text.find(name + " \xB2\xB1\xB0"), std::string::npos);
  EXPECT_NE(text.find("Found through an 80-byte path"), std::string::npos);
  EXPECT_EQ(readfile(at("fdsearch.ctl")), filepath + "\\\r\n");
  EXPECT_NE(readfile(at("DUPELST.TXT")).find("," + filepath + "\\\r\n"), std::string::npos);
}

// --- Description files ---------------------------------------------------

struct DescriptionCase {
  const char* what;
  std::string descriptions;
  std::vector<std::string> shown;  // texts that the listing must hold
  // The bound shows that input is not copied through without limit: 100000 continuation lines, for
  // example, must end in a listing of at most 400 lines.
  size_t maxlines;                 // the most lines the whole listing may have
};

using BadDescriptions = BadInputTable<DescriptionCase>;

TEST_P(BadDescriptions, GiveBoundedEntries) {
  const DescriptionCase& c = GetParam();
  writedef();
  writeonearea(c.descriptions);
  writefile(at("FILES/A.ZIP"), "a");
  // Several cases describe B.ZIP after the oversized or broken part; finding that text shows that
  // reading picked up again behind it.
  writefile(at("FILES/B.ZIP"), "b");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  std::string text = listing();
  for (const std::string& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown;
  // A description ends at its NUL: in the case NulBytes "first" is followed directly by the line
  // end, and "hidden" is dropped together with the NUL.
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_LE(splitlines(text).size(), c.maxlines);
  for (std::string_view line : splitlines(text)) EXPECT_LE(line.size(), 32u + 255u + 2u);
}

std::string continuations(size_t count) {
  std::string lines;
  for (size_t i = 0; i < count; ++i) lines += " +more\r\n";
  return lines;
}

// The NULs are added as single characters because a literal holding one would be cut there when
// turned into a string. 1 << 20 is 1048576 characters on one line.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDescriptions,
    ::testing::Values(
        DescriptionCase{"NulBytes", std::string("A.ZIP first") + '\0' + "hidden\r\nB.ZIP sec" + '\0' + "ond\r\n",
                        {"first\r\n", "sec\r\n"}, 40},
        DescriptionCase{"BinaryData", "A.ZIP real text\r\n" + randombytes(64 * 1024, 11), {"real text"}, 200},
        DescriptionCase{"OneLineOfAMegabyte", "A.ZIP " + std::string(1 << 20, 'x') + "\r\nB.ZIP after\r\n", {"after"}, 40},
        DescriptionCase{"MegabyteOfBlanks", "A.ZIP " + std::string(1 << 20, ' ') + "end\r\nB.ZIP after\r\n", {"after"}, 400},
        DescriptionCase{"HundredThousandContinuations", "A.ZIP first\r\n" + continuations(100000) + "B.ZIP after\r\n",
                        {"first", "after"}, 400}),
    casename<DescriptionCase>);

// --- Files that can't be read --------------------------------------------

// The ways a file of the board can fail to be read.
enum class unreadable { directory, denied, nopermission };

struct UnreadableCase {
  const char* what;
  unreadable how;
};

class Unreadable : public BadInputTable<UnreadableCase> {
 protected:
  // A skip in SetUp keeps the test body from running. The permission case means nothing for root,
  // whom the permission bits don't stop from reading.
  void SetUp() override {
#ifdef _WIN32
    if (GetParam().how == unreadable::nopermission)
      GTEST_SKIP() << "Windows has no permission bits to take away; the case Denied stands in for this one";
#else
    if (GetParam().how == unreadable::nopermission && geteuid() == 0)
      GTEST_SKIP() << "root reads every file; the case Denied stands in for this one";
#endif
  }
  // Runs with the file `name` of the board made unreadable.
  int runwithout(const std::string& name) {
    switch (GetParam().how) {
      case unreadable::directory:
        // It opens but can't be read.
        std::filesystem::remove(at(name));
        // The file has to go first, as a folder can't be made under a name that is taken.
        testutil::makedirs(at(name));
        return run();
      case unreadable::denied: {
        // DenyingFs compares bare names, so "FILES/FILES.BBS" is passed on as "FILES.BBS".
        DenyingFs fs({std::filesystem::path(name).filename().string()});
        return runon(fs);
      }
      case unreadable::nopermission:
        EXPECT_EQ(chmod(at(name).c_str(), 0), 0);
        return run();
    }
    // Reached just for a value outside the enumeration; -1 is neither of the exit statuses the
    // tests expect, so such a case fails.
    return -1;
  }
};

TEST_P(Unreadable, AreaFileEndsTheRunLikeAMissingOne) {
  writedef();
  writeareas(arearecord("Files", "", "FILES", 0, 0));
  EXPECT_EQ(runwithout("FILECFG.PRO"), 1);
  EXPECT_EQ(occurrences(console(), "FILECFG.PRO not found\n"), 1u);
  EXPECT_EQ(console().find("ready."), std::string::npos);
  // The area file is read before any output is created, so a failed run leaves no empty lists
  // behind.
  for (const char* output : {"LIST.TXT", "NEW.TXT", "DUPELST.TXT", "fdsearch.ctl"}) EXPECT_FALSE(exists(output));
}

// Unlike the area file, a description file that can't be read doesn't end the run: the status is 0
// and A.ZIP is still listed, with the LOSTTEXT in place of its description.
TEST_P(Unreadable, DescriptionFileLeavesTheAreaWithoutDescriptions) {
  writedef();
  writeonearea("A.ZIP Never read\r\n");
  writefile(at("FILES/A.ZIP"), "a");
  EXPECT_EQ(runwithout("FILES/FILES.BBS"), 0);
  expectcomplete();
  EXPECT_EQ(listing().find("Never read"), std::string::npos);
  EXPECT_NE(listing().find(" No description\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, Unreadable,
                         ::testing::Values(UnreadableCase{"Directory", unreadable::directory},
                                           UnreadableCase{"Denied", unreadable::denied},
                                           UnreadableCase{"NoReadPermission", unreadable::nopermission}),
                         casename<UnreadableCase>);

// --- The definition file -------------------------------------------------

TEST_F(BadInput, DefinitionFileOfBinaryData) {
  writefile(at("VELKARO.DEF"), randombytes(4096, 3));
  EXPECT_EQ(run(), 1);
  // The file opens and is read, but none of its lines sets OUTPUT, the setting the message names.
  EXPECT_NE(console().find("Fehler bei lesen von Variable OUTPUT in Def-Datei VELKARO.DEF\n"), std::string::npos);
  EXPECT_FALSE(exists("LIST.TXT"));
}

TEST_F(BadInput, DefinitionFileWithBinaryDataAfterTheSettings) {
  // The first line for a key wins, so nothing in the bytes that follow can replace a setting made
  // above them.
  writefile(at("VELKARO.DEF"), std::string(kSettings) + randombytes(4096, 4));
  writeonearea("A.ZIP Fine\r\n");
  writefile(at("FILES/A.ZIP"), "a");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  EXPECT_NE(listing().find("Fine"), std::string::npos);
}

TEST_F(BadInput, DefinitionLinesOfThousandsOfCharacters) {
  // A line is read 254 characters at a time and every piece is a line of its
  // own: a long junk line is passed over, a long value is cut to its piece.
  writedef(std::string(5000, 'j') + "\r\n" + "# " + std::string(4000, '-') + "\r\n" + "LOSTTEXT " +
           std::string(3000, 'L') + "\r\n");
  writeonearea("");
  writefile(at("FILES/A.ZIP"), "a");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  // "LOSTTEXT " takes 9 of the 254 characters of the first piece, which leaves 245 for the value.
  // The blank and the line end around it, and the search for 246 below, show that no more and no
  // less was kept.
  EXPECT_NE(listing().find(" " + std::string(254 - 9, 'L') + "\r\n"), std::string::npos);
  EXPECT_EQ(listing().find(std::string(254 - 8, 'L')), std::string::npos);
}

struct DefinitionPathCase {
  const char* what;
  std::string name;
};

using BadDefinitionPaths = BadInputTable<DefinitionPathCase>;

// Both files are made for each case, whichever it names. The message must repeat the name as it
// was given, with its backslashes.
TEST_P(BadDefinitionPaths, EndWithTheOpenMessage) {
  const std::string& name = GetParam().name;
  testutil::makedirs(at("ADIR.DEF"));
  writefile(at("DENIED.DEF"), kSettings);
  DenyingFs fs({"DENIED.DEF"});
  EXPECT_EQ(runon(fs, {name}), 1);
  EXPECT_NE(console().find("Fehler defget-open, File " + name + "\n"), std::string::npos);
  EXPECT_FALSE(exists("LIST.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadDefinitionPaths,
    ::testing::Values(DefinitionPathCase{"Directory", "ADIR.DEF"},
                      DefinitionPathCase{"Unreadable", "DENIED.DEF"},
                      DefinitionPathCase{"NameLongerThanTheHostAllows", std::string(300, 'n') + ".DEF"},
                      DefinitionPathCase{"PathLongerThanTheHostAllows", [] {
                        // Components of 8 characters are each short enough for a host, so the
                        // total alone is at fault: 556 of them with their separators make 5004
                        // characters, and the file name brings that to 5015.
                        std::string path;
                        while (path.size() < 5000) path += "pppppppp\\";
                        return path + "VELKARO.DEF";
                      }()},
                      DefinitionPathCase{"MissingFolders", "NO\\SUCH\\FOLDER\\VELKARO.DEF"}),
    casename<DefinitionPathCase>);

TEST_F(BadInput, OutputPathsThatCannotBeCreated) {
  testutil::makedirs(at("ADIR"));
  // The first path lacks its parent folders, the second is itself a folder. The listing is opened
  // before NEW.TXT, so that one must not exist after either run.
  for (const std::string output : {"NO\\SUCH\\LIST.TXT", "ADIR"}) {
    writedef("OUTPUT " + output + "\r\n");
    writeareas("");
    EXPECT_EQ(run(), 1);
    // The literal is split because "f" is a hex digit and would be taken into the escape; \x94 is
    // the o umlaut in CP437.
    EXPECT_NE(console().find("Ausgabedatei " + output + " konnte nicht ge\x94" "ffnet werden\n"), std::string::npos)
        << console();
    EXPECT_FALSE(exists("NEW.TXT"));
  }
}

// --- Directories ---------------------------------------------------------

TEST_F(BadInput, DirectoryOfMoreFilesThanTheTableHolds) {
  writedef();
  writeonearea("F00000.BIN First of all\r\n");
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    // The fixed width makes the order by name the same as the order by number, which the checks on
    // F01999 and F02000 need: the 2000 files kept are the first by name, whatever order the host
    // lists them in.
    std::snprintf(name, sizeof name, "F%05d.BIN", i);
    writefile(at(std::string("FILES/") + name), "");
  }
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  EXPECT_NE(console().find("Files: 1000 Dateien nicht gelistet, mehr als 2000 pro Verzeichnis\n"), std::string::npos);
  std::string catalogue = readfile(at("DUPELST.TXT"));
  EXPECT_EQ(occurrences(catalogue, "\r\n"), 2000u);
  EXPECT_NE(catalogue.find("F01999.BIN,"), std::string::npos);
  EXPECT_EQ(catalogue.find("F02000.BIN,"), std::string::npos);
  EXPECT_NE(listing().find("Files: 2000 "), std::string::npos);
  EXPECT_NE(listing().find("First of all"), std::string::npos);
}

TEST_F(BadInput, FileNamesWithControlCharactersAndForeignBytes) {
  writedef();
  // Names with control bytes would split lines of the lists or hide the
  // rest of the listing from DOS readers: they are left out and named.
  std::vector<std::string> served = {"\xE4\xF6\xFC.TXT", "UTF8-\xC3\xA4.ZIP", "BAD-\xC3(.ZIP"};
  // "A\x01" stands apart from "B.ZIP" because the B would otherwise be read as part of the escape.
  std::vector<std::string> unservable = {"A\x01" "B.ZIP", "TAB\tNAME", "CR\rNAME", "LF\nNAME", "ESC\x1B[2J", "DEL\x7F"};
  writeonearea("\xE4\xF6\xFC.TXT Umlauts in CP437\r\nTAB\tNAME found from the start\r\n");
  for (const auto& names : {served, unservable})
    for (const std::string& name : names) writefile(at("FILES/" + name), "x");
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  std::string text = listing() + readfile(at("DUPELST.TXT"));
  for (const std::string& name : served) EXPECT_NE(text.find(name), std::string::npos) << name;
  // TAB\tNAME also has a line in FILES.BBS, so this shows as well that a name left out doesn't
  // come back through its description.
  for (const std::string& name : unservable) EXPECT_EQ(text.find(name), std::string::npos) << name;
  EXPECT_NE(text.find("Umlauts in CP437"), std::string::npos);
  EXPECT_NE(text.find("Files: 3 "), std::string::npos);
  EXPECT_NE(console().find("Files: 6 Dateien mit Steuerzeichen im Namen nicht gelistet: "), std::string::npos);
  for (const char* shown : {"A\\x01B.ZIP", "TAB\\x09NAME", "CR\\x0DNAME", "LF\\x0ANAME", "ESC\\x1B[2J", "DEL\\x7F"})
    EXPECT_NE(console().find(shown), std::string::npos) << shown << console();
}

TEST_F(BadInput, AreaNamesWithLineEndsOverTwoRuns) {
  // A line feed in a name would add a line to its contents entry and its
  // title lines, and every later number would be one short; an escape
  // sequence would reach the sysop's terminal.
  writedef();
  // A line feed is replaced by one blank, not removed: "Three\n" is looked for below with two
  // blanks before its closing ornament, its own and the title's.
  writeareas(arearecord("One\nTwo", "A\\FILES.BBS", "A", 0, 0) + arearecord("Three\n", "B\\FILES.BBS", "B", 0, 0) +
             arearecord("Esc\x1B]0;owned\x07", "C\\FILES.BBS", "C", 0, 0));
  for (const char* folder : {"A", "B", "C"}) writefile(at(std::string(folder) + "/NEW.ZIP"), "x");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
  for (const char* title : {"\xB3 \xB0\xB1\xB2 One Two \xB2\xB1\xB0 ", "\xB3 \xB0\xB1\xB2 Three  \xB2\xB1\xB0 "}) {
    EXPECT_EQ(occurrences(listing(), title), 2u) << title;
    EXPECT_EQ(occurrences(readfile(at("NEW.TXT")), title), 1u) << title;
  }
  // Equal counts mean that no line feed stands without its carriage return.
  EXPECT_EQ(occurrences(readfile(at("NEW.TXT")), "\n"), occurrences(readfile(at("NEW.TXT")), "\r\n"));
  EXPECT_EQ(console().find_first_of("\x1B\x07"), std::string::npos) << console();
  EXPECT_NE(console().find("Esc\\x1B]0;owned\\x07"), std::string::npos) << console();
}

TEST_F(BadInput, FileNameWithCtrlZOverTwoRuns) {
  // The next run counts the lines already in the listing: a Ctrl-Z in a
  // name must not hide the rest of the file from that count.
  writedef();
  writeonearea("");
  writefile(at("FILES/CZ\x1AZ.ZIP"), "x");
  // This name sorts after the one with the Ctrl-Z, so it would be among the lines lost if the
  // count stopped there.
  writefile(at("FILES/LAST.ZIP"), "x");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(run(), 0);
  expectcomplete();
  expectlinenumbers();
}

}  // namespace

/*
 * Loads a definition file, warns about doubtful lines in it and turns its text into a settings
 * value. readdefinition() supplies the text that readsettings() and drivepaths() work on.
 * readsettings() first runs checkdefinition(), whose warnings stop nothing, and then looks the
 * keys up one after another. The first value it can't take ends the reading, with the reason left
 * in the runfailure argument.
 */
#include "driver/setup.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "driver/defget.h"
#include "host/format.h"
#include "host/messages.h"
#include "web/escape.h"

namespace driver {

namespace {

// A row name that ends in ? stands for 26 keys: the last character must be a capital letter and
// the rest must match exactly. A row FILEURL_? takes FILEURL_C but neither FILEURL_c nor FILEURL_.
bool iskey(const defkey& row, std::string_view key) {
  if (!row.name.ends_with('?')) return key == row.name;
  return key.size() == row.name.size() && key.starts_with(row.name.substr(0, row.name.size() - 1)) &&
         key.back() >= 'A' && key.back() <= 'Z';
}

const defkey* knownkey(std::string_view key) {
  for (const defkey& row : kDefinitionKeys)
    if (iskey(row, key)) return &row;
  return nullptr;
}

// The inner cast is needed because toupper() is undefined for negative values, which bytes above
// 127 have where char is signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// The letters to add, drop, change or swap with their neighbour to make `a`
// into `b`, letter case aside.
size_t editdistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of `a` and the first j of `b`. Row 0 and
  // column 0 are plain adding or dropping, and the last cell is the answer.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t changed = upper(a[i - 1]) == upper(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // Two swapped neighbours cost one edit, not two changes: LOSTTXET is 1 away from LOSTTEXT.
      if (i > 1 && j > 1 && upper(a[i - 1]) == upper(b[j - 2]) && upper(a[i - 2]) == upper(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The key that `typed` was probably meant to be: the known key fewest
// edits away, when that is at most two and a third of its letters.
std::optional<std::string> meantkey(std::string_view typed) {
  std::optional<std::string> best;
  size_t bestdistance = 0;
  for (const defkey& row : kDefinitionKeys) {
    std::string name(row.name);
    // A drive key is offered with the letter the sysop typed last.
    if (name.ends_with('?')) {
      // With a row FILEURL_?, typing FILEURL_d offers FILEURL_D. A last character that is no
      // letter, or an empty key, offers drive C.
      char letter = typed.empty() ? 'C' : upper(typed.back());
      name.back() = letter >= 'A' && letter <= 'Z' ? letter : 'C';
    }
    size_t distance = editdistance(typed, name);
    // The division rounds down: a name of five letters allows one edit, one of six or more allows
    // two. A distance of 0 happens too, as known keys are matched by exact case: "output" is
    // unknown, yet 0 away from OUTPUT.
    if (distance > std::min<size_t>(2, name.size() / 3)) continue;
    // On a tie the earlier row of the table stays.
    if (!best || distance < bestdistance) {
      best = name;
      bestdistance = distance;
    }
  }
  return best;
}

// What a key that takes one word has after it: words the sysop meant as
// part of the value, or a comment.
void checkoneword(const defline& line, const defkey& row, const std::string& shownfile, host::Console& console) {
  if (row.form == valueform::line || line.rest.empty() || line.rest[0] == '#') return;
  std::string key = host::printable(line.key), value = host::printable(line.value), rest = host::printable(line.rest);
  if (row.form == valueform::underscoreword)
    console.warn(host::tr("%s, Zeile %d: %s nimmt ein Wort: es gilt \"%s\", \"%s\" wird nicht gelesen; "
                          "Leerzeichen werden als _ geschrieben\n"),
                 shownfile.c_str(), line.number, key.c_str(), value.c_str(), rest.c_str());
  else
    console.warn(host::tr("%s, Zeile %d: %s nimmt ein Wort: es gilt \"%s\", \"%s\" wird nicht gelesen\n"),
                 shownfile.c_str(), line.number, key.c_str(), value.c_str(), rest.c_str());
}

}  // namespace

void checkdefinition(const std::string& deftext, const std::string& deffile, host::Console& console) {
  std::string shownfile = host::printable(deffile);
  std::map<std::string, int, std::less<>> firstline;
  bool utf8said = false;
  for (const defline& line : deflines(deftext)) {
    std::string key = host::printable(line.key);
    const defkey* row = knownkey(line.key);
    if (!row) {
      if (std::optional<std::string> meant = meantkey(line.key))
        console.warn(host::tr("%s, Zeile %d: unbekannter Schl\x81ssel %s; ist %s gemeint?\n"), shownfile.c_str(),
                     line.number, key.c_str(), meant->c_str());
      else
        console.warn(host::tr("%s, Zeile %d: unbekannter Schl\x81ssel %s, die Zeile gilt nicht\n"),
                     shownfile.c_str(), line.number, key.c_str());
      continue;
    }
    if (line.value.empty()) {
      console.warn(host::tr("%s, Zeile %d: %s ohne Wert, die Zeile gilt nicht\n"), shownfile.c_str(), line.number,
                   key.c_str());
      continue;
    }
    // The lookups take the first line that carries the key with a value.
    auto [first, isfirst] = firstline.try_emplace(line.key, line.number);
    // try_emplace() leaves an existing entry alone, so a third line with the same key also names
    // the first one as the line that counts.
    if (!isfirst) {
      console.warn(host::tr("%s, Zeile %d: %s steht schon in Zeile %d, die gilt; diese Zeile gilt nicht\n"),
                   shownfile.c_str(), line.number, key.c_str(), first->second);
      continue;
    }
    checkoneword(line, *row, shownfile, console);
    std::string text = row->form == valueform::line ? line.value + " " + line.rest : line.value;
    // UTF-8 that is shown as code page 437.
    bool cp437 = row->text == shownin::lists ||
                 (row->text == shownin::site && web::namespelling(text) == web::spelling::cp437);
    if (cp437 && host::looksutf8(text)) {
      console.warn(host::tr("%s, Zeile %d: %s ist UTF-8, gelesen wird Codepage 437\n"), shownfile.c_str(),
                   line.number, key.c_str());
      // The warning comes for every such line, the command below just once.
      if (utf8said) continue;
      // One command converts the whole file.
      utf8said = true;
      std::string path = host::printable(host::shellword(deffile));
      console.printf(host::tr("  umwandeln mit: iconv -f UTF-8 -t CP437 %s > %s.437 && mv %s.437 %s\n"),
                     path.c_str(), path.c_str(), path.c_str(), path.c_str());
    }
  }
}

std::optional<std::string> definitionpath(host::Fs& fs, const std::string& deffile) {
  // Without a drive lookup a path with a drive letter can't be resolved, since the drives are
  // defined in the very file that is being sought.
  return dos::DosPaths(fs, nullptr, nullptr).tohost(deffile);
}

std::optional<std::string> readdefinition(host::Fs& fs, const std::string& deffile, runfailure& failure) {
  std::optional<std::string> path = definitionpath(fs, deffile);
  // This text remains the reason when there is no host path, because readall() is then not called.
  host::Status status = host::Status::failure("no drive letter here: the drives are named in this file");
  std::optional<std::string> deftext;
  if (path) deftext = host::readall(fs, *path, &status);
  if (!deftext) {
    failure = {runfailure::kind::nodefinition, deffile, path.value_or(deffile),
               status.error + dos::DosPaths(fs, nullptr, nullptr).casenote(deffile)};
    return deftext;
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first line, and a key there would not be
  // recognised.
  if (deftext->starts_with(kByteOrderMark)) deftext->erase(0, kByteOrderMark.size());
  return deftext;
}

// Whenever this returns nothing, `failure` has been filled in. Settings read up to that point are
// dropped.
std::optional<settings> readsettings(const std::string& deftext, const std::string& deffile,
                                     host::Console& console, runfailure& failure) {
  checkdefinition(deftext, deffile, console);
  settings values;
  // A number is checked as soon as it is read, so that the first problem in
  // the order of the keys is the one reported. A typo in a number would
  // otherwise list nothing and look like success.
  struct range {
    long low, high;
  };
  constexpr range kLevel{0, 65535}, kDays{-32768, 32767};
  struct field {
    const char* key;
    std::string* text;
    const range* numeric;
  };
  // The nullopt result lets a caller fail and return in one statement, whatever type its optional
  // holds.
  auto fail = [&](runfailure::kind what, const std::string& key, const std::string& value = {}) {
    failure = {what, deffile, "", "", value, key};
    return std::nullopt;
  };
  auto outofrange = [&](const std::string& value, const char* key, const range& allowed) {
    fail(runfailure::kind::outofrange, key, value);
    // The bounds travel in count and process. They are set after fail(), which assigns the whole
    // struct and would overwrite them.
    failure.count = allowed.low;
    failure.process = allowed.high;
    return std::nullopt;
  };
  // The two numbers are held as text until the loop has checked them.
  std::string fileaccess, newdays;
  const field fields[] = {
      {"OUTPUT", &values.output, nullptr},         {"NEWFIL", &values.newfil, nullptr},
      {"FILECFG", &values.filecfg, nullptr},       {"!FILEFLAGS", &values.notfileflags, nullptr},
      {"FILEFLAGS", &values.fileflags, nullptr},   {"FILEACCESS", &fileaccess, &kLevel},
      {"NEWDAYS", &newdays, &kDays},               {"LOSTTEXT", &values.losttext, nullptr},
  };
  for (const field& f : fields) {
    std::optional<std::string> value = deflookup(deftext, f.key);
    // The keys of this table are required, unlike those looked up further down.
    if (!value) return fail(runfailure::kind::missingkey, f.key);
    *f.text = *value;
    if (f.numeric && !defnumber(*value, f.numeric->low, f.numeric->high))
      return outofrange(*value, f.key, *f.numeric);
  }
  // The loop has already accepted both numbers, so the optionals hold a value here. kLevel and
  // kDays are exactly the ranges of uint16_t and int16_t; a wider range would let the casts change
  // the number.
  values.fileaccess = static_cast<uint16_t>(*defnumber(fileaccess, kLevel.low, kLevel.high));
  values.newdays = static_cast<int16_t>(*defnumber(newdays, kDays.low, kDays.high));
  // The value is a single word, so its spaces are written as underscores: not_found becomes "not
  // found".
  std::replace(values.losttext.begin(), values.losttext.end(), '_', ' ');
  // A missing HTMLDIR stays distinguishable as an empty optional, while a missing HTMLTITLE
  // becomes an empty string.
  values.htmldir = deflookup(deftext, "HTMLDIR");
  values.htmltitle = deflookupline(deftext, "HTMLTITLE").value_or("");
  // An address is checked as it is read, as a number is: a link that
  // leads nowhere would otherwise go on every page.
  auto address = [&](const std::string& key) -> std::optional<std::string> {
    std::optional<std::string> text = deflookup(deftext, key);
    // A missing key gives an empty string, which is no error. Nothing is returned only for a
    // refused address, and `failure` is set by then.
    if (!text) return "";
    std::optional<std::string> folder = web::folderaddress(*text);
    if (!folder) fail(runfailure::kind::badaddress, key, *text);
    return folder;
  };
  std::optional<std::string> site = address("HTMLURL");
  if (!site) return std::nullopt;
  values.addresses.site = *site;
  // The letters are tried in alphabetical order, so of two bad addresses the one for the lower
  // letter is reported, wherever the lines stand. Drives without an address get no entry in the
  // map.
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::optional<std::string> folder = address(std::string("FILEURL_") + drive);
    if (!folder) return std::nullopt;
    if (!folder->empty()) values.addresses.drives[drive] = *folder;
  }
  if (std::optional<std::string> zipcopy = deflookup(deftext, "ZIPCOPY")) {
    // A typo such as "JA" must not quietly mean NO.
    if (dos::sameignoringcase(*zipcopy, "YES")) {
      values.zipcopy = true;
    } else if (!dos::sameignoringcase(*zipcopy, "NO")) {
      return fail(runfailure::kind::notyesno, "ZIPCOPY", *zipcopy);
    }
  }
  constexpr range kSeconds{0, 86400};
  // LOCKWAIT is optional: without it lockwait keeps the value that settings starts with, but a
  // number that is present and refused ends the reading.
  if (std::optional<std::string> lockwait = deflookup(deftext, "LOCKWAIT")) {
    std::optional<long> seconds = defnumber(*lockwait, kSeconds.low, kSeconds.high);
    if (!seconds) return outofrange(*lockwait, "LOCKWAIT", kSeconds);
    values.lockwait = *seconds;
  }
  for (auto [key, flag] : {std::pair{"APPEND", &values.append}, std::pair{"STRICT", &values.strict}}) {
    std::optional<std::string> value = deflookup(deftext, key);
    // A missing key leaves its flag as settings initialised it.
    if (!value) continue;
    if (*value != "YES" && *value != "NO") return fail(runfailure::kind::notyesno, key, *value);
    *flag = *value == "YES";
  }
  return values;
}

// The callbacks hold references to deftext, deffile and console, so these must outlive the
// returned object. A drive is looked up in the text when it is asked for, not in advance.
dos::DosPaths drivepaths(host::Fs& fs, const std::string& deftext,
                          const std::string& deffile, host::Console& console) {
  return dos::DosPaths(
      fs, [&deftext](char drive) { return deflookup(deftext, dos::drivekey(drive)); },
      [&deffile, &console](char drive) {
        console.warn(host::tr("Laufwerk %c: hat keinen Eintrag %s in %s\n"), drive,
                       dos::drivekey(drive).c_str(), host::printable(deffile).c_str());
      });
}

}  // namespace driver

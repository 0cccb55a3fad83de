#include "driver/setup.h"

#include <algorithm>

#include "driver/defget.h"
#include "host/messages.h"

namespace driver {

std::optional<std::string> definitionpath(host::Fs& fs, const std::string& deffile) {
  return dos::DosPaths(fs, nullptr, nullptr).tohost(deffile);
}

std::optional<std::string> readdefinition(host::Fs& fs, const std::string& deffile,
                                          host::Console& console) {
  std::optional<std::string> path = definitionpath(fs, deffile);
  host::Status status = host::Status::failure("no drive letter here: the drives are named in this file");
  std::optional<std::string> deftext;
  if (path) deftext = host::readall(fs, *path, &status);
  if (!deftext) {
    console.printf(host::tr("Fehler defget-open, File %s\n"), deffile.c_str());
    console.detail(path.value_or(deffile), status.error + dos::DosPaths(fs, nullptr, nullptr).casenote(deffile));
    return deftext;
  }
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (deftext->starts_with(kByteOrderMark)) deftext->erase(0, kByteOrderMark.size());
  return deftext;
}

std::optional<settings> readsettings(const std::string& deftext,
                                     const std::string& deffile,
                                     host::Console& console) {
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
  auto outofrange = [&](const std::string& value, const char* key, const range& allowed) {
    console.printf(host::tr("Ungueltiger Wert %s fuer %s in Def-Datei %s: erlaubt ist eine ganze Zahl von %ld bis %ld\n"),
                   value.c_str(), key, deffile.c_str(), allowed.low, allowed.high);
    return std::nullopt;
  };
  std::string fileaccess, newdays;
  const field fields[] = {
      {"OUTPUT", &values.output, nullptr},         {"NEWFIL", &values.newfil, nullptr},
      {"FILECFG", &values.filecfg, nullptr},       {"!FILEFLAGS", &values.notfileflags, nullptr},
      {"FILEFLAGS", &values.fileflags, nullptr},   {"FILEACCESS", &fileaccess, &kLevel},
      {"NEWDAYS", &newdays, &kDays},               {"LOSTTEXT", &values.losttext, nullptr},
  };
  for (const field& f : fields) {
    std::optional<std::string> value = deflookup(deftext, f.key);
    if (!value) {
      console.printf(host::tr("Fehler bei lesen von Variable %s in Def-Datei %s\n"), f.key,
                     deffile.c_str());
      return std::nullopt;
    }
    *f.text = *value;
    if (f.numeric && !defnumber(*value, f.numeric->low, f.numeric->high))
      return outofrange(*value, f.key, *f.numeric);
  }
  values.fileaccess = static_cast<uint16_t>(*defnumber(fileaccess, kLevel.low, kLevel.high));
  values.newdays = static_cast<int16_t>(*defnumber(newdays, kDays.low, kDays.high));
  std::replace(values.losttext.begin(), values.losttext.end(), '_', ' ');
  values.htmldir = deflookup(deftext, "HTMLDIR");
  values.htmltitle = deflookupline(deftext, "HTMLTITLE").value_or("");
  // An address is checked as it is read, as a number is: a link that
  // leads nowhere would otherwise go on every page.
  auto address = [&](const std::string& key) -> std::optional<std::string> {
    std::optional<std::string> text = deflookup(deftext, key);
    if (!text) return "";
    std::optional<std::string> folder = web::folderaddress(*text);
    if (!folder)
      console.printf(host::tr("Ungueltige Adresse %s fuer %s in Def-Datei %s: erlaubt ist eine Adresse mit http:// "
                              "oder https://, ohne ? und #\n"),
                     text->c_str(), key.c_str(), deffile.c_str());
    return folder;
  };
  std::optional<std::string> site = address("HTMLURL");
  if (!site) return std::nullopt;
  values.addresses.site = *site;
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
      console.printf(host::tr("Ungueltiger Wert %s fuer ZIPCOPY in Def-Datei %s: erlaubt ist YES oder NO\n"),
                     zipcopy->c_str(), deffile.c_str());
      return std::nullopt;
    }
  }
  constexpr range kSeconds{0, 86400};
  if (std::optional<std::string> lockwait = deflookup(deftext, "LOCKWAIT")) {
    std::optional<long> seconds = defnumber(*lockwait, kSeconds.low, kSeconds.high);
    if (!seconds) return outofrange(*lockwait, "LOCKWAIT", kSeconds);
    values.lockwait = *seconds;
  }
  return values;
}

dos::DosPaths drivepaths(host::Fs& fs, const std::string& deftext,
                          const std::string& deffile, host::Console& console) {
  return dos::DosPaths(
      fs, [&deftext](char drive) { return deflookup(deftext, dos::drivekey(drive)); },
      [&deffile, &console](char drive) {
        console.printf(host::tr("Laufwerk %c: hat keinen Eintrag %s in %s\n"), drive,
                       dos::drivekey(drive).c_str(), deffile.c_str());
      });
}

}  // namespace driver

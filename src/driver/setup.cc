#include "driver/setup.h"

#include <algorithm>

#include "driver/defget.h"

namespace driver {

std::optional<std::string> readdefinition(host::Fs& fs, const std::string& deffile,
                                          host::Console& console) {
  host::DosPaths defpath(fs, nullptr, nullptr);
  std::optional<std::string> deftext;
  if (auto path = defpath.tohost(deffile)) deftext = host::readall(fs, *path);
  if (!deftext) console.printf("Fehler defget-open, File %s\n", deffile.c_str());
  return deftext;
}

std::optional<settings> readsettings(const std::string& deftext,
                                     const std::string& deffile,
                                     host::Console& console) {
  settings values;
  struct field {
    const char* key;
    std::string* text;
  };
  std::string fileaccess, newdays;
  const field fields[] = {
      {"OUTPUT", &values.output},         {"NEWFIL", &values.newfil},
      {"FILECFG", &values.filecfg},       {"!FILEFLAGS", &values.notfileflags},
      {"FILEFLAGS", &values.fileflags},   {"FILEACCESS", &fileaccess},
      {"NEWDAYS", &newdays},              {"LOSTTEXT", &values.losttext},
  };
  for (const field& f : fields) {
    std::optional<std::string> value = deflookup(deftext, f.key);
    if (!value) {
      console.printf("Fehler bei lesen von Variable %s in Def-Datei %s\n", f.key,
                     deffile.c_str());
      return std::nullopt;
    }
    *f.text = *value;
  }
  values.fileaccess = atol16(fileaccess);
  values.newdays = static_cast<int16_t>(atol16(newdays));
  std::replace(values.losttext.begin(), values.losttext.end(), '_', ' ');
  return values;
}

host::DosPaths drivepaths(host::Fs& fs, const std::string& deftext,
                          const std::string& deffile, host::Console& console) {
  return host::DosPaths(
      fs, [&deftext](char drive) { return deflookup(deftext, host::drivekey(drive)); },
      [&deffile, &console](char drive) {
        console.printf("Laufwerk %c: hat keinen Eintrag %s in %s\n", drive,
                       host::drivekey(drive).c_str(), deffile.c_str());
      });
}

}  // namespace driver

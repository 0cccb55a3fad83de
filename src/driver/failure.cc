/*
 * Turns one runfailure into the German message for the console. The kind picks the message, and
 * the other fields are arguments whose meaning depends on that kind: `name`, for instance, is a
 * rejected value, a second output, a file or a user. Some kinds add a detail line with the host
 * path and the error. The function only prints and returns nothing, so stopping the run is left to
 * the caller.
 */
#include "driver/failure.h"

#include "host/format.h"
#include "host/fs.h"
#include "host/messages.h"

namespace driver {

void say(host::Console& console, const runfailure& failure) {
  // Every name and path with its control bytes escaped: they come from the
  // definition file, the area file and the disk.
  std::string shown = host::printable(failure.shown);
  // Only for message text. console.detail is given the raw failure.path instead and its output
  // comes out escaped all the same, as the notsite test case shows.
  std::string path = host::printable(failure.path);
  // There is no default: a kind added to the enum without a case here would print nothing at all.
  switch (failure.what) {
    case runfailure::kind::nodefinition:
      console.printf(host::tr("Fehler defget-open, File %s\n"), shown.c_str());
      console.detail(failure.path, failure.error);
      break;
    case runfailure::kind::missingkey:
      console.printf(host::tr("Fehler bei lesen von Variable %s in Def-Datei %s\n"), failure.key.c_str(),
                     shown.c_str());
      break;
    // The two numeric fields are borrowed as bounds: count is the lowest allowed value and process
    // the highest, so count 1 and process 99 read "von 1 bis 99". The temporary string from
    // printable lives until the printf call ends, so its c_str() stays valid.
    case runfailure::kind::outofrange:
      console.printf(
          host::tr("Ungueltiger Wert %s fuer %s in Def-Datei %s: erlaubt ist eine ganze Zahl von %ld bis %ld\n"),
          host::printable(failure.name).c_str(), failure.key.c_str(), shown.c_str(), static_cast<long>(failure.count),
          failure.process);
      break;
    case runfailure::kind::badaddress:
      console.printf(host::tr("Ungueltige Adresse %s fuer %s in Def-Datei %s: erlaubt ist eine Adresse mit http:// "
                              "oder https://, ohne ? und #\n"),
                     host::printable(failure.name).c_str(), failure.key.c_str(), shown.c_str());
      break;
    case runfailure::kind::notyesno:
      console.printf(host::tr("Ungueltiger Wert %s fuer %s in Def-Datei %s: erlaubt ist YES oder NO\n"),
                     host::printable(failure.name).c_str(), failure.key.c_str(), shown.c_str());
      break;
    // Worded like cannotopen but without a detail line, since there is no host path to name.
    case runfailure::kind::nohostpath:
      // The literal is split after \x94 because a hex escape takes in every hex digit that
      // follows, and the two f of "ffnet" would become part of it.
      console.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"), shown.c_str());
      break;
    case runfailure::kind::sameoutput:
      console.printf(host::tr("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n"),
                     failure.key.c_str(), host::printable(failure.name).c_str(), shown.c_str());
      break;
    case runfailure::kind::runname:
      console.printf(host::tr("%s (%s) tr\x84gt einen Namen, den velkaro f\x81r eigene Dateien braucht; es wird "
                              "nichts geschrieben\n"),
                     failure.key.c_str(), shown.c_str());
      break;
    // Here path is the link on the way to the output, and name is the user who owns that link.
    case runfailure::kind::foreignlink:
      console.printf(host::tr("%s (%s): der Verweis %s geh\x94rt %s, weder dem Benutzer dieses Laufs noch root; es "
                              "wird nichts geschrieben\n"),
                     failure.key.c_str(), shown.c_str(), path.c_str(), host::printable(failure.name).c_str());
      break;
    case runfailure::kind::lockbusy:
      // FolderLocks fills count with the seconds waited and process with the lock's holder; 0
      // means the holder is not known, so the second wording leaves it out.
      if (failure.process > 0)
        console.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt (von Prozess %ld); keine "
                                "Ausgabedatei wurde veraendert. Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                       path.c_str(), static_cast<long long>(failure.count), failure.process);
      else
        console.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt; keine Ausgabedatei wurde "
                                "veraendert. Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                       path.c_str(), static_cast<long long>(failure.count));
      break;
    case runfailure::kind::journalrunning:
      console.printf(host::tr("Das Journal %s geh\x94rt einem Lauf, der noch schreibt; keine Ausgabedatei wurde "
                              "veraendert.\n"),
                     path.c_str());
      break;
    case runfailure::kind::journalrefused:
      console.printf(host::tr("Das Journal %s wird nicht befolgt; es stammt nicht von einem abgebrochenen Lauf mit "
                              "diesen Ausgabedateien. Bitte die Ausgabedateien pruefen und das Journal loeschen.\n"),
                     path.c_str());
      console.detail(failure.path, failure.error);
      break;
    // count is the line number in the text form, and error goes into the sentence itself instead
    // of a detail line.
    case runfailure::kind::textform:
      console.printf(host::tr("Fehler in %s (FILECFG), Zeile %d: %s\n"), shown.c_str(),
                     static_cast<int>(failure.count), failure.error.c_str());
      console.write(host::tr("Keine Ausgabedatei wurde veraendert.\n"));
      break;
    case runfailure::kind::cannotopen:
      console.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"), shown.c_str());
      console.detail(failure.path, failure.error);
      break;
    case runfailure::kind::cannotread:
      console.printf(host::tr("Fehler beim Lesen von %s; keine Ausgabedatei wurde veraendert.\n"),
                     shown.c_str());
      console.detail(failure.path, failure.error);
      break;
    case runfailure::kind::notsite:
      console.printf(host::tr("Der Ordner %s (HTMLDIR) enthaelt %s, das nicht von velkaro stammt; die Web-Seiten "
                              "brauchen einen leeren Ordner fuer sich.\n"),
                     shown.c_str(), host::printable(failure.name).c_str());
      console.detail(failure.path, failure.error);
      break;
    // The braces give the two strings their own scope; without them the later case labels would
    // jump past their initialisation, which does not compile.
    case runfailure::kind::othersite: {
      std::string runner = host::printable(host::runuser()), owner = host::printable(failure.name);
      // Order matters among the seven arguments: with owner a and runner b, the message says to
      // start as a or give the folder to b, and the command reads "chown -R b" and the folder.
      // That path is quoted by shellword first and escaped afterwards.
      console.printf(host::tr("Die Web-Seiten in %s (HTMLDIR) hat velkaro als Benutzer %s geschrieben, dieser Lauf "
                              "ist %s. Entweder velkaro als %s starten oder den Ordner dem Benutzer %s geben:\n"
                              "  chown -R %s %s\n"),
                     shown.c_str(), owner.c_str(), runner.c_str(), owner.c_str(),
                     runner.c_str(), runner.c_str(), host::printable(host::shellword(failure.path)).c_str());
      break;
    }
    // Unlike cannotread, this makes no promise that the outputs are unchanged.
    case runfailure::kind::cannotwrite:
      console.printf(host::tr("Fehler beim Schreiben von %s: %s\n"), shown.c_str(), failure.error.c_str());
      break;
    case runfailure::kind::cannotundo:
      console.printf(host::tr("Fehler beim Zuruecknehmen von %s: %s\n"), shown.c_str(), failure.error.c_str());
      break;
    // Uses no other field, so the cause has to be said by a failure of its own.
    case runfailure::kind::notcommitted:
      console.write(host::tr("Keine Ausgabedatei wurde veraendert.\n"));
      break;
  }
}

}  // namespace driver

// The two passes over the area file that write a run's part of the listing:
// the contents section with a placeholder per listed area, then the block of
// every listed area with its line number filled into its placeholder, and
// the closing totals box.
#ifndef VELKARO_LISTING_PASSES_H_
#define VELKARO_LISTING_PASSES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "areas/arearec.h"
#include "entries/areablock.h"
#include "host/console.h"
#include "dos/dospath.h"
#include "host/fs.h"

namespace listing {

// The settings that the passes read.
struct passsettings {
  std::string filecfg;  // the area file, as the definition file spells it
  areas::selection rule;
  int16_t newdays = 0;
  std::string losttext;
};

// The search control file: one directory per listed area is added.
class SearchControl {
 public:
  virtual ~SearchControl() = default;
  // Fails when the file can't be opened.
  virtual host::Status add(const std::string& directory) = 0;
  // Its host path, for messages.
  virtual const std::string& hostpath() const = 0;
};

struct passcontext {
  host::Fs& fs;
  dos::DosPaths& paths;
  host::Console& console;
  host::Clock& clock;
  const passsettings& settings;
  entries::outputs& out;
  SearchControl& searchcontrol;
  // The host paths of the description files the area pass reads, which
  // no output may be.
  std::vector<std::string>& descfiles;
  // The web site, written area by area when there is one.
  entries::AreaSink* site = nullptr;
  // The area records built from the text form that FILECFG names, read in
  // place of the file; nullptr when it names the area file itself.
  const std::string* builtareas = nullptr;
};

enum class passresult { complete, noareafile, nosearchcontrol, nosite };

// Byte offset in the listing of the first contents entry of this run.
struct contentsplace {
  uint64_t start = 0;
};

inline constexpr uint64_t kContentsEntryBytes = 81;
inline constexpr uint64_t kPlaceholderColumn = 72;

// What the area pass saw, for the run's closing summary.
struct passtotals {
  entries::tally sums;      // files, bytes and new files, of the totals box
  int64_t areas = 0;        // listed
  int64_t unavailable = 0;  // listed areas whose directory doesn't exist or can't be read
  int64_t notlisted = 0;    // areas left out by their level or flags
  int64_t leftout = 0;      // files of listed areas left out of the lists
};

passresult writecontents(passcontext& context, contentsplace& place);
passresult listareas(passcontext& context, const contentsplace& place, passtotals& totals);

// The area file (or the records built in its place), or nullptr (with the
// reason) when it can't be opened; the
// message that it can't be opened or read, which ends a pass.
std::unique_ptr<areas::AreaFile> openareafile(passcontext& context, host::Status& status);
passresult areafilemissing(passcontext& context, const host::Status& status);
inline const host::Status kReadError = host::Status::failure("read error");
inline const host::Status kNoDrive = host::Status::failure("no host folder for its drive");

// Writes the line number of the area's title line (after the two empty
// lines and the top border that come next) over the placeholder of contents
// entry `entry`. Six or seven digits cover the "=" and the blank after it; a
// wider number would reach the line end and is not written.
void fillplaceholder(dos::TextOut& filelist, const contentsplace& place, uint64_t entry);

// The contents entry of one area, without its line end.
std::string contentsentry(const std::string& name);

}  // namespace listing

#endif  // VELKARO_LISTING_PASSES_H_

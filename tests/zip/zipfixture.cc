// Zips a file as a run would zip a list, for zipcheck.py and the
// benchmark: its bytes handed over in pieces as they are read, the member
// named as the file (or as the third argument) and dated by the fourth
// (YYYY-MM-DD; 2026-12-18 without it).
#include <cstdio>
#include <string>

#include "dos/zipcopy.h"
#include "host/fs.h"
#include "host/readpieces.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s LIST ZIP [MEMBER [YYYY-MM-DD]]\n", argv[0]);
    return 2;
  }
  int year = 2026, month = 12, day = 18;
  if (argc == 5 && std::sscanf(argv[4], "%d-%d-%d", &year, &month, &day) != 3) {
    std::fprintf(stderr, "%s: not a date\n", argv[4]);
    return 2;
  }
  host::HostFs fs;
  host::Status status;
  auto list = fs.openread(argv[1], &status);
  auto zip = list ? fs.openwrite(argv[2], host::OpenMode::create, &status) : nullptr;
  if (zip) {
    dos::ZipCopy copy(*zip, argc > 3 ? argv[3] : host::nameof(argv[1]), dos::dosday(year, month, day));
    status = host::readpieces(*list, [&](std::string_view piece) { return copy.add(piece).ok; });
    host::Status finished = copy.finish();
    if (status.ok) status = finished;
    host::Status closed = zip->close();
    if (status.ok) status = closed;
  }
  if (!status.ok) {
    std::fprintf(stderr, "%s\n", status.error.c_str());
    return 1;
  }
  return 0;
}

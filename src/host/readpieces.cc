#include "host/readpieces.h"

#include <memory>

namespace host {

bool readpieces(SequentialFile& file, const std::function<bool(std::string_view piece)>& take,
                size_t piecesize) {
  auto buffer = std::make_unique_for_overwrite<char[]>(piecesize);
  for (;;) {
    long got = file.read(buffer.get(), piecesize);
    if (got < 0) return false;
    if (got == 0 || !take(std::string_view(buffer.get(), static_cast<size_t>(got)))) return true;
  }
}

}  // namespace host

/*
 * Reads through one reused buffer, so a piece is valid only during its `take` call.
 */
#include "host/readpieces.h"

#include <memory>

namespace host {

Status readpieces(SequentialFile& file, const std::function<bool(std::string_view piece)>& take,
                  size_t piecesize) {
  auto buffer = std::make_unique_for_overwrite<char[]>(piecesize);
  for (;;) {
    size_t got = 0;
    Status status = file.read(buffer.get(), piecesize, got);
    // A stop asked for by `take` returns the successful status of the last read.
    if (!status.ok || got == 0 || !take(std::string_view(buffer.get(), got))) return status;
  }
}

}  // namespace host

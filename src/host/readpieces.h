// The read loop over a sequential file: a whole-file read, a copy into
// another file and a scan of a file too large to hold all go through it.
#ifndef VELKARO_HOST_READPIECES_H_
#define VELKARO_HOST_READPIECES_H_

#include <cstddef>
#include <functional>
#include <string_view>

#include "host/fs.h"

namespace host {

// The most bytes of one piece.
inline constexpr size_t kReadPiece = 1 << 16;

// Reads `file` to its end and hands every piece read, none empty, to `take`
// in order; stops early when `take` returns false. Fails with the read
// error, after the pieces read before it.
Status readpieces(SequentialFile& file, const std::function<bool(std::string_view piece)>& take,
                  size_t piecesize = kReadPiece);

}  // namespace host

#endif  // VELKARO_HOST_READPIECES_H_

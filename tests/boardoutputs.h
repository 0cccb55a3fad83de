// What the tests of whole runs look at in a board's outputs, and the
// outputs of earlier runs they start from; they report through GoogleTest.
#ifndef VELKARO_TESTS_BOARDOUTPUTS_H_
#define VELKARO_TESTS_BOARDOUTPUTS_H_

#include <map>
#include <string>

#include "tests/board.h"
#include "tests/child.h"

namespace testutil {

// The four outputs and every file beside them, byte for byte, but for the
// empty lock files: they stay, since removing one that another run waits
// on would let a third run lock a new one at the same time.
std::map<std::string, std::string> snapshot(Board& board);

bool exists(Board& board, const std::string& path);

// A site that a run writes anew, with an earlier run's record: every page
// gets new bytes, and one page of an area no longer listed goes, so that
// the commit has all its kinds of work; with the zip copies of the lists,
// which the commit replaces with the lists. Returns the record the next
// run writes.
std::string writeearliersite(Board& board);

// Outputs of an earlier run, for the failure cases to keep.
void writeearlieroutputs(Board& board);

// The program in a child process on the board.
Child startrun(const Board& board);

}  // namespace testutil

#endif  // VELKARO_TESTS_BOARDOUTPUTS_H_

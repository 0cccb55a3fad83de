// Checks of a whole listing that the tests of whole runs share; they report
// through GoogleTest.
#ifndef VELKARO_TESTS_LISTINGCHECK_H_
#define VELKARO_TESTS_LISTINGCHECK_H_

#include <string_view>

namespace testutil {

// Every area's title line shows its own line number in its "Line: =NNNNN="
// field, the contents entries hold the same numbers in the same order, and
// there is at least one area.
void expectlinenumbers(std::string_view listing);

}  // namespace testutil

#endif  // VELKARO_TESTS_LISTINGCHECK_H_

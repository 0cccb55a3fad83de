// The rule that picks the areas to list, as the settings of a definition
// file give it.
#ifndef VELKARO_DRIVER_AREASELECTION_H_
#define VELKARO_DRIVER_AREASELECTION_H_

#include "areas/arearec.h"
#include "driver/setup.h"

namespace driver {

inline areas::selection areaselection(const settings& values) {
  return {values.fileaccess, values.notfileflags, values.fileflags};
}

}  // namespace driver

#endif  // VELKARO_DRIVER_AREASELECTION_H_

#include "dll_search.h"

namespace quastor::os {

// The dynamic loader finds libraries by its own configuration and never in the current folder.
void HardenDllSearch() {}

}  // namespace quastor::os

#include "x86_program.h"

namespace quastor::os {

// unixODBC serves every program with the same drivers: there is no other program to start.
std::optional<int> RunX86Program() { return std::nullopt; }

}  // namespace quastor::os

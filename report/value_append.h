#pragma once

#include "db/data_value.h"

#include <string>

namespace quastor::report {

// Appends the text of a column value to `out` without building a temporary string; the
// report's hot path uses this directly, ValueToText wraps it.
void AppendValueText(std::string& out, const db::WDataValue& value);

}  // namespace quastor::report

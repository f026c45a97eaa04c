#pragma once

#include "db/query.h"

#include <string>

namespace quastor::report {

// The report lines from the two open queries: "<Einstellung>;<Wert>\n" per settings row,
// one empty line, then "<BestellNr>;<installiert>;<Demo>;<DemoAnzahl>\n" per configuration
// row. Moves each query from its first row to its end.
std::string BuildReportText(db::WQuery& einstellungen, db::WQuery& konfiguration);

}  // namespace quastor::report

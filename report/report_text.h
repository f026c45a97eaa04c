#pragma once

#include "db/query.h"

#include <optional>
#include <string>

namespace quastor::report {

// The report lines from the two open queries: "<Einstellung>;<Wert>\n" per settings row,
// one empty line, then "<BestellNr>;<installiert>;<Demo>;<DemoAnzahl>\n" per configuration
// row. Moves each query from its first row to its end.
// Nothing when the lines would not be all there are: a query that did not open for another
// reason than its table not existing (a missing table gives no lines, as older databases lack
// one), or a fetch or value that failed while reading. Such a text must never pass for a report.
std::optional<std::string> BuildReportText(db::WQuery& einstellungen, db::WQuery& konfiguration);
// The same lines appended to `out` (which then holds a part of them when it returns false), so
// that a large report needs no second copy behind its first line.
bool AppendReportText(std::string& out, db::WQuery& einstellungen, db::WQuery& konfiguration);

// One line of each section from the values of one row, appended to `out`:
// "%s;%s\n" of the two texts, and "%d;%s;%s;%d\n" of the integer of `bestell_nr`, the texts of
// `installiert` and `demo`, and the integer of `demo_anzahl`.
void AppendEinstellungLine(std::string& out, const db::WDataValue& einstellung,
                           const db::WDataValue& wert);
void AppendKonfigurationLine(std::string& out, const db::WDataValue& bestell_nr,
                             const db::WDataValue& installiert, const db::WDataValue& demo,
                             const db::WDataValue& demo_anzahl);

}  // namespace quastor::report

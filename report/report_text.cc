/*
 * Turns the rows of two open queries into the report's text. BuildReportText hands an empty string
 * to AppendReportText, which runs AppendAllRows once per query; that walks the rows and lets a row
 * function fetch the columns and pass them to the line function. They all append to the same
 * string, so a failure leaves a partial text in it, which BuildReportText drops.
 */
#include "report/report_text.h"

#include "report/value_append.h"
#include "report/value_conversion.h"

namespace quastor::report {
namespace {

// The values are asked for from the last column to the first, as the query keeps each
// fetched value of the current row.
void AppendEinstellungRow(std::string& out, db::WQuery& query) {
  const db::WDataValue& wert = query.GetValue(2);
  const db::WDataValue& einstellung = query.GetValue(1);
  AppendEinstellungLine(out, einstellung, wert);
}

void AppendKonfigurationRow(std::string& out, db::WQuery& query) {
  const db::WDataValue& demo_anzahl = query.GetValue(4);
  const db::WDataValue& demo = query.GetValue(3);
  const db::WDataValue& installiert = query.GetValue(2);
  const db::WDataValue& bestell_nr = query.GetValue(1);
  AppendKonfigurationLine(out, bestell_nr, installiert, demo, demo_anzahl);
}

// Appends one line per row of the query; false when its rows cannot all be had.
template <typename AppendRow>
bool AppendAllRows(std::string& out, db::WQuery& query, AppendRow append_row) {
  if (!query.IsOpen()) return query.OpenFailedForMissingTable();
  for (bool row = query.MoveFirst(); row; row = query.MoveNext()) append_row(out, query);
  // A false from MoveFirst or MoveNext ends the loop without telling the end of the rows from a
  // failed read, so the query is asked here.
  return !query.ReadFailed();
}

}  // namespace

void AppendEinstellungLine(std::string& out, const db::WDataValue& einstellung,
                           const db::WDataValue& wert) {
  AppendValueText(out, einstellung);
  out.push_back(';');
  AppendValueText(out, wert);
  out.push_back('\n');
}

void AppendKonfigurationLine(std::string& out, const db::WDataValue& bestell_nr,
                             const db::WDataValue& installiert, const db::WDataValue& demo,
                             const db::WDataValue& demo_anzahl) {
  // Printed as signed: a text value of "-1" becomes 4294967295 and comes out as -1 again, while an
  // empty value gives 0.
  AppendSignedDecimal(out, ValueToUInt32(bestell_nr));
  out.push_back(';');
  AppendValueText(out, installiert);
  out.push_back(';');
  AppendValueText(out, demo);
  out.push_back(';');
  AppendSignedDecimal(out, ValueToUInt32(demo_anzahl));
  out.push_back('\n');
}

bool AppendReportText(std::string& out, db::WQuery& einstellungen, db::WQuery& konfiguration) {
  if (!AppendAllRows(out, einstellungen, AppendEinstellungRow)) return false;
  // Written even when the first query gave no lines; the text then begins with this line feed.
  out.push_back('\n');
  return AppendAllRows(out, konfiguration, AppendKonfigurationRow);
}

std::optional<std::string> BuildReportText(db::WQuery& einstellungen, db::WQuery& konfiguration) {
  std::string text;
  if (!AppendReportText(text, einstellungen, konfiguration)) return std::nullopt;
  return text;
}

}  // namespace quastor::report

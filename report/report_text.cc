#include "report/report_text.h"

#include "report/value_append.h"
#include "report/value_conversion.h"

namespace quastor::report {
namespace {

// "%s;%s\n". The values are asked for from the last column to the first, as the query
// keeps each fetched value of the current row.
void AppendEinstellungLine(std::string& out, db::WQuery& query) {
  const db::WDataValue wert = query.GetValue(2);
  const db::WDataValue einstellung = query.GetValue(1);
  AppendValueText(out, einstellung);
  out.push_back(';');
  AppendValueText(out, wert);
  out.push_back('\n');
}

// "%d;%s;%s;%d\n": the integer of column 1, the texts of columns 2 and 3, the integer of
// column 4.
void AppendKonfigurationLine(std::string& out, db::WQuery& query) {
  const db::WDataValue demo_anzahl = query.GetValue(4);
  const db::WDataValue demo = query.GetValue(3);
  const db::WDataValue installiert = query.GetValue(2);
  const db::WDataValue bestell_nr = query.GetValue(1);
  AppendSignedDecimal(out, ValueToUInt32(bestell_nr));
  out.push_back(';');
  AppendValueText(out, installiert);
  out.push_back(';');
  AppendValueText(out, demo);
  out.push_back(';');
  AppendSignedDecimal(out, ValueToUInt32(demo_anzahl));
  out.push_back('\n');
}

}  // namespace

std::string BuildReportText(db::WQuery& einstellungen, db::WQuery& konfiguration) {
  std::string text;
  for (bool row = einstellungen.MoveFirst(); row; row = einstellungen.MoveNext()) {
    AppendEinstellungLine(text, einstellungen);
  }
  text.push_back('\n');
  for (bool row = konfiguration.MoveFirst(); row; row = konfiguration.MoveNext()) {
    AppendKonfigurationLine(text, konfiguration);
  }
  return text;
}

}  // namespace quastor::report

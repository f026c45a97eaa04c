/*
 * Turns a finished comparison of two report files into German text, a line of JSON and an exit
 * code. Each of the three asks BothUnchanged, since differences count only when both verdicts are
 * kUnchanged. Text and JSON go through the differences and the repeated keys in the order in which
 * the comparison holds them, one helper call per item. The caller's options apply to the verdicts,
 * while the compared values are shown in the code page that the comparison names. No state is kept
 * between calls.
 */
#include "check/compare_text.h"

namespace quastor::check {
namespace {

using Kind = Difference::Kind;

// kRowChanged leaves the switch for the return below it, so the function ends in a return without
// a default case, which would silence the compiler's warning about an unhandled enumerator.
const char* KindCode(Kind kind) {
  switch (kind) {
    case Kind::kDataSource:
      return "data_source";
    case Kind::kSettingAdded:
      return "setting_added";
    case Kind::kSettingRemoved:
      return "setting_removed";
    case Kind::kSettingChanged:
      return "setting_changed";
    case Kind::kRowAdded:
      return "row_added";
    case Kind::kRowRemoved:
      return "row_removed";
    case Kind::kRowChanged:
      break;
  }
  return "row_changed";
}

// An added entry has no old value and a removed one no new value; DifferenceJson writes null
// there, which keeps a missing value apart from an empty one.
bool HasOld(Kind kind) { return kind != Kind::kSettingAdded && kind != Kind::kRowAdded; }
bool HasNew(Kind kind) { return kind != Kind::kSettingRemoved && kind != Kind::kRowRemoved; }

// A value in German quotation marks, so that blanks at its ends can be seen.
std::string Quoted(const std::string& bytes, const DisplayOptions& options) {
  return "\xE2\x80\x9E" + ShownValue(bytes, options) + "\xE2\x80\x9C";
}

// What the line names: the data source, a setting or an order number, with the occurrence of a
// repeated one.
std::string Subject(const Difference& difference, const DisplayOptions& options) {
  // The data source is named without a key, so it returns before the key is used.
  if (difference.kind == Kind::kDataSource) return "Datenquelle";
  const bool setting = difference.kind == Kind::kSettingAdded ||
                       difference.kind == Kind::kSettingRemoved ||
                       difference.kind == Kind::kSettingChanged;
  std::string subject =
      (setting ? "Einstellung " : "BestellNr ") + ShownValue(difference.key, options);
  // Occurrence 0 adds no number; with 2 the subject reads "BestellNr 4711 (2. Vorkommen)".
  if (difference.occurrence > 0) {
    subject += " (" + std::to_string(difference.occurrence) + ". Vorkommen)";
  }
  return subject;
}

// A demo flag that turned: the order went from demo to licensed, or back.
std::string DemoNote(const Difference& difference) {
  // Only a change between exactly J and N is noted; other values of the field get no note.
  if (difference.kind != Kind::kRowChanged || difference.field != "Demo") return "";
  if (difference.old_value == "J" && difference.new_value == "N") return " (jetzt lizenziert)";
  if (difference.old_value == "N" && difference.new_value == "J") return " (jetzt Demo)";
  return "";
}

std::string DifferenceLine(const Difference& difference, const DisplayOptions& options) {
  std::string line = Subject(difference, options);
  const std::string old_value = Quoted(difference.old_value, options);
  const std::string new_value = Quoted(difference.new_value, options);
  switch (difference.kind) {
    case Kind::kSettingAdded:
    case Kind::kRowAdded:
      // A hex escape takes in all hex digits that follow it; the g here is none, so the literal
      // needs no split.
      return line + " hinzugef\xC3\xBCgt: " + new_value + "\n";
    case Kind::kSettingRemoved:
    case Kind::kRowRemoved:
      return line + " entfernt: " + old_value + "\n";
    case Kind::kDataSource:
      line += ": ";
      break;
    case Kind::kSettingChanged:
      line += " ge\xC3\xA4ndert: ";
      break;
    case Kind::kRowChanged:
      line += " " + difference.field + ": ";
      break;
  }
  // Added and removed entries have returned by now, so both values belong in the line. A turned
  // flag reads: BestellNr 4711 Demo: „J“ → „N“ (jetzt lizenziert).
  line += old_value + " \xE2\x86\x92 " + new_value + DemoNote(difference);
  if (DifferOnlyInTrailingBlanks(difference.old_value, difference.new_value)) {
    line += " (nur Leerzeichen am Ende verschieden)";
  }
  return line + "\n";
}

std::string RepeatedLine(const Repeated& repeated, const DisplayOptions& options) {
  return std::string("Hinweis: ") + (repeated.setting ? "Einstellung " : "BestellNr ") +
         ShownValue(repeated.key, options) + " kommt mehrfach vor (alt " +
         std::to_string(repeated.old_count) + "-mal, neu " + std::to_string(repeated.new_count) +
         "-mal); verglichen in der Reihenfolge der Dateien\n";
}

// Which code page the values were shown in, when it is not 1252.
std::string CodePageLine(const Comparison& comparison) {
  // A nonzero old_code_page means that each file's code page is named; otherwise the single
  // code_page stands for both, and 1252 goes unmentioned.
  if (comparison.old_code_page != 0) {
    return "Codepage der Werte: alt " + CodePageText(comparison.old_code_page) + ", neu " +
           CodePageText(comparison.new_code_page) + ", beide als UTF-8 verglichen\n";
  }
  if (comparison.code_page == 1252) return "";
  return "Codepage der Werte: " + CodePageText(comparison.code_page) + "\n";
}

// The json argument is built before the call even when null is written, so callers pass only what
// can be computed for every kind.
std::string NullOr(bool present, const std::string& json) { return present ? json : "null"; }

std::string DifferenceJson(const Difference& difference, const DisplayOptions& options) {
  const Kind kind = difference.kind;
  std::string json = "{\"kind\":\"";
  json.append(KindCode(kind)).append("\",\"key\":");
  json += NullOr(kind != Kind::kDataSource, JsonValue(difference.key, options));
  json += ",\"field\":" + NullOr(kind == Kind::kRowChanged, JsonString(difference.field));
  json += ",\"old\":" + NullOr(HasOld(kind), JsonValue(difference.old_value, options));
  json += ",\"new\":" + NullOr(HasNew(kind), JsonValue(difference.new_value, options));
  json +=
      ",\"occurrence\":" + NullOr(difference.occurrence > 0, std::to_string(difference.occurrence));
  json +=
      std::string(",\"only_trailing_blanks\":") +
      (DifferOnlyInTrailingBlanks(difference.old_value, difference.new_value) ? "true" : "false");
  return json + "}";
}

std::string RepeatedJson(const Repeated& repeated, const DisplayOptions& options) {
  std::string json = "{\"in\":\"";
  json.append(repeated.setting ? "settings" : "configuration").append("\",\"key\":");
  json += JsonValue(repeated.key, options) +
          ",\"old_count\":" + std::to_string(repeated.old_count) +
          ",\"new_count\":" + std::to_string(repeated.new_count) + "}";
  return json;
}

// A comma goes before each item but the first: no items give [], two give [a,b].
template <typename Item, typename ToJson>
std::string JsonArray(const std::vector<Item>& items, ToJson to_json) {
  std::string json = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) json += ',';
    json += to_json(items[i]);
  }
  return json + "]";
}

}  // namespace

bool BothUnchanged(const ComparedFiles& files) {
  return files.old_result.verdict == Verdict::kUnchanged &&
         files.new_result.verdict == Verdict::kUnchanged;
}

std::string ComparisonText(const ComparedFiles& files, const Comparison& comparison,
                           const DisplayOptions& options) {
  if (!BothUnchanged(files)) {
    std::string text;
    // The pairs hold pointers, so neither names nor results are copied.
    for (const auto& [name, result] : {std::pair{&files.old_name, &files.old_result},
                                       std::pair{&files.new_name, &files.new_result}}) {
      if (result->verdict != Verdict::kUnchanged) text += VerdictLine(*name, *result, options);
    }
    return text + "nichts verglichen: nur unver\xC3\xA4nderte Berichte werden verglichen\n";
  }
  // Repeated keys without differences do not take this exit: their notes must still follow, so the
  // same sentence is added further down.
  if (comparison.differences.empty() && comparison.repeated.empty()) {
    return "keine Unterschiede\n";
  }
  const DisplayOptions values{comparison.code_page};
  std::string text;
  for (const Difference& difference : comparison.differences) {
    text += DifferenceLine(difference, values);
  }
  if (comparison.differences.empty()) text += "keine Unterschiede\n";
  for (const Repeated& repeated : comparison.repeated) text += RepeatedLine(repeated, values);
  return text + CodePageLine(comparison);
}

std::string ComparisonJson(const ComparedFiles& files, const Comparison& comparison,
                           const DisplayOptions& options) {
  const bool compared = BothUnchanged(files);
  std::string json = "{\"old\":" + VerdictJsonObject(files.old_name, files.old_result, options) +
                     ",\"new\":" + VerdictJsonObject(files.new_name, files.new_result, options);
  json += std::string(",\"compared\":") + (compared ? "true" : "false");
  const DisplayOptions values{comparison.code_page};
  // The code page is null when nothing was compared, but both arrays below are written either way,
  // so a reader finds the same keys in each object.
  json += ",\"code_page\":" + NullOr(compared, std::to_string(comparison.code_page));
  json += ",\"differences\":" + JsonArray(comparison.differences, [&](const Difference& d) {
            return DifferenceJson(d, values);
          });
  json += ",\"repeated\":" + JsonArray(comparison.repeated,
                                       [&](const Repeated& r) { return RepeatedJson(r, values); });
  return json + "}\n";
}

int ComparisonExitCode(const ComparedFiles& files, const Comparison& comparison) {
  // This test comes first: an empty difference list would otherwise give 0 for files that were not
  // compared. Repeated keys do not change the code.
  if (!BothUnchanged(files)) return 2;
  return comparison.differences.empty() ? 0 : 1;
}

}  // namespace quastor::check

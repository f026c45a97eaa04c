#pragma once

#include <cstddef>
#include <string_view>

namespace quastor::check {

// How a report's lines are joined back into what Quastor wrote them from: the data source, the
// settings "Name;Wert" and the configuration rows "BestellNr;installiert;Demo;DemoAnzahl". A
// value may hold line breaks (and semicolons), which the file does not tell from line ends:
// - a settings line that does not begin with one of the five names and ';' goes on the value
//   before it (a value's line break); so does any line, an empty one too, after a settings line
//   that ends with CR: the file's CR CR LF, a value's own CR LF (Quastor writes each LF as
//   CR LF), which may end the value or stand before a line that looks like a setting;
// - a configuration row is complete once it has three semicolons, a number before the first and
//   a number after the last (the writer prints both numbers with "%d"); until then the next line
//   goes on it, but only after a number and a semicolon: a line that begins otherwise (an empty
//   line, a settings line after a value's empty line) stays a row of its own, so that it cannot
//   swallow the rows after it.
// The check counts and shows records by this rule, the compare compares them.

// The settings the report asks for, in the order the comparison shows them.
inline constexpr std::string_view kSettingNames[] = {"Version", "Beginn", "Firma", "Strasse",
                                                     "Ort"};

// Whether a settings line begins a setting of its own (one of the five names and ';').
bool BeginsWithSettingName(std::string_view line);

// Whether the next settings line goes on this line's value whatever it holds: the line (as
// written, its line end taken off) ends with the CR of a value's own CR LF.
inline bool ValueGoesOn(std::string_view line) { return !line.empty() && line.back() == '\r'; }

// "%d" as the writer prints it: an optional minus and digits.
bool IsDecimal(std::string_view text);

// A configuration row as its bytes come, line part by line part, in constant memory whatever its
// length.
class RowRule {
 public:
  // Starts the next row.
  void Begin() { *this = RowRule(); }
  void Add(const unsigned char* data, std::size_t size);
  // A line break inside the row, which it holds as LF.
  void AddLineBreak();
  bool Complete() const;
  // Whether the next line goes on the row when it is not complete.
  bool CanGoOn() const { return semicolons_ > 0 && first_field_decimal_; }

  // The same rule for a whole line of at most kWholeLineMax bytes that begins a row, judged in a
  // few word operations: the bulk of a report is such lines. `line` must have 32 readable bytes.
  static constexpr std::size_t kWholeLineMax = 30;
  static bool LineIsCompleteRow(const unsigned char* line, std::size_t size);

 private:
  enum class Field : unsigned char { kEmpty, kMinus, kDigits, kOther };
  static Field Next(Field field, unsigned char byte);

  unsigned semicolons_ = 0;  // up to 3
  bool first_field_decimal_ = false;
  Field field_ = Field::kEmpty;  // the field after the last semicolon (or the first)
};

}  // namespace quastor::check

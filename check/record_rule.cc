/*
 * Tells where a setting begins and when a configuration row is complete. RowRule keeps only a
 * semicolon count, a flag for the first field and the state of the current field, so a row may
 * come in parts cut anywhere.
 */
#include "check/record_rule.h"

#include <algorithm>

namespace quastor::check {

bool BeginsWithSettingName(std::string_view line) {
  return std::any_of(std::begin(kSettingNames), std::end(kSettingNames),
                     [&](std::string_view name) {
                       // The longer size keeps name.size() a valid index: "Ort;" begins a setting,
                       // "Ort" and "Orte;x" do not.
                       return line.size() > name.size() &&
                              line.compare(0, name.size(), name) == 0 && line[name.size()] == ';';
                     });
}

bool IsDecimal(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RowRule::Field RowRule::Next(Field field, unsigned char byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (field) {
    case Field::kEmpty:
      return digit ? Field::kDigits : byte == '-' ? Field::kMinus : Field::kOther;
    case Field::kMinus:
    case Field::kDigits:
      return digit ? Field::kDigits : Field::kOther;
    case Field::kOther:
      break;
  }
  return Field::kOther;
}

void RowRule::Add(const unsigned char* data, std::size_t size) {
  for (const unsigned char* end = data + size; data < end; ++data) {
    if (*data != ';') {
      field_ = Next(field_, *data);
      continue;
    }
    // Judged at the first semicolon only, before the field is reset.
    if (semicolons_ == 0) first_field_decimal_ = field_ == Field::kDigits;
    semicolons_ = std::min(semicolons_ + 1, 3u);
    field_ = Field::kEmpty;
  }
}

// A field with a break in it is no number, even when digits follow.
void RowRule::AddLineBreak() { field_ = Field::kOther; }

bool RowRule::Complete() const {
  return semicolons_ >= 3 && first_field_decimal_ && field_ == Field::kDigits;
}

}  // namespace quastor::check

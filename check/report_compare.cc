/*
 * Puts the lines of a report back together into records and lists how two reports differ. LinePart
 * and LineEnd take the lines in file order, moving from the data source to the settings to the
 * rows; Finish closes the last row, after which Recode may change the encoding. CompareReports
 * then sorts settings and rows by key, walks the two sorted lists side by side and pairs entries
 * with equal keys in file order. The sort keys are views into the reports, which must stay
 * unchanged while they are compared.
 */
#include "check/report_compare.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace quastor::check {
namespace {

// Digits too large for 64 bits, such as twenty nines, give no value; such an order number is then
// sorted and matched as text.
std::optional<std::int64_t> DecimalValue(std::string_view text) {
  std::int64_t value = 0;
  if (!IsDecimal(text)) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Where an order number stands among the others: numbers by value, anything else after them.
struct RowKey {
  std::optional<std::int64_t> number;
  std::string_view text;
  // Equal numbers are equal keys however they are spelled: once 7 and 007 both have the value 7,
  // neither is less, and their rows are paired. The text decides only between two keys without a
  // number.
  bool operator<(const RowKey& other) const {
    if (number.has_value() != other.number.has_value()) return number.has_value();
    if (number && *number != *other.number) return *number < *other.number;
    return number ? false : text < other.text;
  }
  bool operator==(const RowKey& other) const { return !(*this < other) && !(other < *this); }
};

// Where a setting's name stands: the five in their usual order, then the others by their bytes.
struct SettingKey {
  std::size_t rank;
  std::string_view name;
  // A name not in kSettingNames gets the array's length as its rank, one past the last known name,
  // so all such names follow the known ones and `name` orders them.
  explicit SettingKey(std::string_view setting_name)
      : rank(static_cast<std::size_t>(
            std::find(std::begin(kSettingNames), std::end(kSettingNames), setting_name) -
            std::begin(kSettingNames))),
        name(setting_name) {}
  bool operator<(const SettingKey& other) const {
    return rank != other.rank ? rank < other.rank : name < other.name;
  }
  bool operator==(const SettingKey& other) const {
    return rank == other.rank && name == other.name;
  }
};

// Each item's key, computed once, with its index, ordered by key; equal keys in file order.
template <typename Key>
using Ordered = std::vector<std::pair<Key, std::uint32_t>>;

template <typename Key, typename KeyOf>
Ordered<Key> OrderByKey(std::size_t count, KeyOf key_of) {
  Ordered<Key> order;
  order.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    order.emplace_back(key_of(i), static_cast<std::uint32_t>(i));
  // The sort must be stable: PairOccurrences matches repeated keys by their place in the file.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return order;
}

// Walks both ordered lists key by key: `pair` for each key, with the ranges of equal keys in the
// old and the new list (either may be empty).
template <typename Key, typename Pair>
void MergeByKey(const Ordered<Key>& old_order, const Ordered<Key>& new_order, Pair pair) {
  std::size_t o = 0, n = 0;
  while (o < old_order.size() || n < new_order.size()) {
    // The smaller of the two next keys, the old list's on a tie. Keys 1, 3, 3 against 2, 3 give
    // pair(0, 1, 0, 0), pair(1, 1, 0, 1) and pair(1, 3, 1, 2).
    const Key& key = o == old_order.size()                     ? new_order[n].first
                     : n == new_order.size()                   ? old_order[o].first
                     : new_order[n].first < old_order[o].first ? new_order[n].first
                                                               : old_order[o].first;
    std::size_t old_end = o, new_end = n;
    while (old_end < old_order.size() && old_order[old_end].first == key) ++old_end;
    while (new_end < new_order.size() && new_order[new_end].first == key) ++new_end;
    pair(o, old_end, n, new_end);
    o = old_end;
    n = new_end;
  }
}

// Joins what follows the order number as it stood in the row. When the row is not split,
// `installiert` already holds both fields with their semicolons; when it is incomplete, it holds
// all the rest.
std::string RowFieldsText(const ReportRecords::Row& row) {
  std::string text(row.installiert);
  if (row.complete && row.split) text.append(";").append(row.demo);
  if (row.complete) text.append(";").append(row.demo_anzahl);
  return text;
}

void CompareRows(const ReportRecords::Row& a, const ReportRecords::Row& b, Difference base,
                 std::vector<Difference>& out) {
  const auto changed = [&](std::string_view field, std::string_view old_value,
                           std::string_view new_value) {
    if (old_value == new_value) return;
    Difference difference = base;
    difference.field = field;
    difference.old_value = old_value;
    difference.new_value = new_value;
    out.push_back(std::move(difference));
  };
  if (!a.complete || !b.complete) {
    changed("Zeile", RowFieldsText(a), RowFieldsText(b));
    return;
  }
  if (a.split && b.split) {
    changed("installiert", a.installiert, b.installiert);
    changed("Demo", a.demo, b.demo);
  } else {
    // A semicolon in a value leaves the two fields' border unknown: they are compared as one.
    const auto both = [](const ReportRecords::Row& row) {
      // If only one row is split, its fields are joined again: "A" and "B" become "A;B", to be
      // compared with, say, "A;X;B".
      return row.split ? std::string(row.installiert) + ";" + std::string(row.demo)
                       : std::string(row.installiert);
    };
    changed("installiert;Demo", both(a), both(b));
  }
  changed("DemoAnzahl", a.demo_anzahl, b.demo_anzahl);
}

// Pairs the occurrences of one key in file order: the first with the first, and so on; those
// left over were added or removed.
template <typename Added, typename Removed, typename Both>
void PairOccurrences(std::size_t old_count, std::size_t new_count, Added added, Removed removed,
                     Both both) {
  // A key found at most once on each side gets occurrence 0; otherwise counting begins at 1. Three
  // old and one new give both(0, 1), removed(1, 2) and removed(2, 3).
  const std::size_t repeated = std::max(old_count, new_count) > 1;
  for (std::size_t i = 0; i < std::max(old_count, new_count); ++i) {
    const std::size_t occurrence = repeated ? i + 1 : 0;
    if (i >= old_count) {
      added(i, occurrence);
    } else if (i >= new_count) {
      removed(i, occurrence);
    } else {
      both(i, occurrence);
    }
  }
}

void CompareSettings(const ReportRecords& old_report, const ReportRecords& new_report,
                     Comparison& out) {
  const auto& old_settings = old_report.settings();
  const auto& new_settings = new_report.settings();
  const auto old_order = OrderByKey<SettingKey>(
      old_settings.size(), [&](std::size_t i) { return SettingKey(old_settings[i].first); });
  const auto new_order = OrderByKey<SettingKey>(
      new_settings.size(), [&](std::size_t i) { return SettingKey(new_settings[i].first); });
  MergeByKey(old_order, new_order,
             [&](std::size_t o, std::size_t old_end, std::size_t n, std::size_t new_end) {
               const std::string& name = o < old_end ? old_settings[old_order[o].second].first
                                                     : new_settings[new_order[n].second].first;
               if (std::max(old_end - o, new_end - n) > 1) {
                 out.repeated.push_back({true, name, old_end - o, new_end - n});
               }
               const auto difference = [&](Difference::Kind kind, std::size_t occurrence) {
                 Difference d{kind, name, "", "", "", occurrence};
                 return d;
               };
               PairOccurrences(
                   old_end - o, new_end - n,
                   [&](std::size_t i, std::size_t occurrence) {
                     Difference d = difference(Difference::Kind::kSettingAdded, occurrence);
                     d.new_value = new_settings[new_order[n + i].second].second;
                     out.differences.push_back(std::move(d));
                   },
                   [&](std::size_t i, std::size_t occurrence) {
                     Difference d = difference(Difference::Kind::kSettingRemoved, occurrence);
                     d.old_value = old_settings[old_order[o + i].second].second;
                     out.differences.push_back(std::move(d));
                   },
                   [&](std::size_t i, std::size_t occurrence) {
                     const std::string& a = old_settings[old_order[o + i].second].second;
                     const std::string& b = new_settings[new_order[n + i].second].second;
                     if (a == b) return;
                     Difference d = difference(Difference::Kind::kSettingChanged, occurrence);
                     d.old_value = a;
                     d.new_value = b;
                     out.differences.push_back(std::move(d));
                   });
             });
}

void CompareConfiguration(const ReportRecords& old_report, const ReportRecords& new_report,
                          Comparison& out) {
  const auto row_key = [](const ReportRecords& report) {
    return [&report](std::size_t i) {
      const std::string_view number = report.row(i).bestell_nr;
      // The Row is a temporary, but its views point into the report's own bytes, so the key stays
      // valid after this returns.
      return RowKey{DecimalValue(number), number};
    };
  };
  const auto old_order = OrderByKey<RowKey>(old_report.row_count(), row_key(old_report));
  const auto new_order = OrderByKey<RowKey>(new_report.row_count(), row_key(new_report));
  MergeByKey(old_order, new_order,
             [&](std::size_t o, std::size_t old_end, std::size_t n, std::size_t new_end) {
               const std::string key(o < old_end ? old_report.row(old_order[o].second).bestell_nr
                                                 : new_report.row(new_order[n].second).bestell_nr);
               if (std::max(old_end - o, new_end - n) > 1) {
                 out.repeated.push_back({false, key, old_end - o, new_end - n});
               }
               PairOccurrences(
                   old_end - o, new_end - n,
                   [&](std::size_t i, std::size_t occurrence) {
                     out.differences.push_back(
                         {Difference::Kind::kRowAdded, key, "", "",
                          RowFieldsText(new_report.row(new_order[n + i].second)), occurrence});
                   },
                   [&](std::size_t i, std::size_t occurrence) {
                     out.differences.push_back(
                         {Difference::Kind::kRowRemoved, key, "",
                          RowFieldsText(old_report.row(old_order[o + i].second)), "", occurrence});
                   },
                   [&](std::size_t i, std::size_t occurrence) {
                     CompareRows(old_report.row(old_order[o + i].second),
                                 new_report.row(new_order[n + i].second),
                                 {Difference::Kind::kRowChanged, key, "", "", "", occurrence},
                                 out.differences);
                   });
             });
}

}  // namespace

// A line may come in several parts. Bytes of rows go straight into the common block while the rule
// sees the same bytes; other lines wait in line_ for LineEnd to judge them whole.
void ReportRecords::LinePart(const unsigned char* data, std::size_t size) {
  std::string& into = section_ == Section::kRows ? rows_ : line_;
  if (section_ == Section::kRows) {
    if (!row_open_) OpenRow();
    row_rule_.Add(data, size);
  }
  into.append(reinterpret_cast<const char*>(data), size);
}

void ReportRecords::LineEnd() {
  switch (section_) {
    case Section::kDataSource:
      data_source_ = std::move(line_);
      section_ = Section::kSettings;
      break;
    case Section::kSettings:
      EndSettingsLine();
      break;
    case Section::kRows:
      EndRowLine();
      break;
  }
  // Readies line_ for the next line, also after the move above, which leaves its contents
  // unspecified.
  line_.clear();
}

void ReportRecords::EndSettingsLine() {
  // Tested before the empty line is: if the last line's value goes on, an empty line is part of
  // that value and must not end the settings.
  if (!settings_.empty() && value_goes_on_) {
    settings_.back().second.append("\n").append(line_);
  } else if (line_.empty()) {
    section_ = Section::kRows;
  } else if (!settings_.empty() && !BeginsWithSettingName(line_)) {
    // A line that starts no known setting goes to the value before it, with its line break; when
    // there is no setting yet, it opens one under whatever name it has.
    settings_.back().second.append("\n").append(line_);
  } else {
    const std::size_t semicolon = line_.find(';');
    if (semicolon == std::string::npos) {
      settings_.emplace_back(line_, std::string());
    } else {
      // Split at the first semicolon only: "a;b;c" gives the name "a" and the value "b;c".
      settings_.emplace_back(line_.substr(0, semicolon), line_.substr(semicolon + 1));
    }
  }
  value_goes_on_ = ValueGoesOn(line_);
}

void ReportRecords::OpenRow() {
  open_row_begin_ = rows_.size();
  row_open_ = true;
  row_rule_.Begin();
}

void ReportRecords::EndRowLine() {
  // An empty line: a value's line break at the start of a row that is still open, or a row of
  // its own that the file holds.
  if (!row_open_) OpenRow();
  // A row that is not complete but can go on had its line break inside a value: the break is kept
  // as LF, told to the rule, and the next line adds to the same row.
  if (row_rule_.Complete() || !row_rule_.CanGoOn()) {
    row_ends_.push_back(rows_.size());
    row_open_ = false;
  } else {
    rows_.push_back('\n');
    row_rule_.AddLineBreak();
  }
}

void ReportRecords::Finish() {
  // Has to follow the last line, as an open row is not yet counted by row_count(). A second call
  // does nothing.
  if (!row_open_) return;
  // The line break that was added in the hope of more lines is none of the row's.
  if (!rows_.empty() && rows_.back() == '\n') rows_.pop_back();
  row_ends_.push_back(rows_.size());
  row_open_ = false;
}

// The rows' end offsets are rebuilt because recoding can change lengths: if one character grows
// from one byte to two, each later end moves by one. Views handed out earlier by row() no longer
// hold. The bytes of a row still open are not carried over, so Finish comes first.
void ReportRecords::Recode(const std::function<std::string(std::string_view)>& recode) {
  data_source_ = recode(data_source_);
  for (auto& [name, value] : settings_) {
    name = recode(name);
    value = recode(value);
  }
  std::string rows;
  std::vector<std::uint64_t> row_ends;
  row_ends.reserve(row_ends_.size());
  std::uint64_t begin = 0;
  for (const std::uint64_t end : row_ends_) {
    rows += recode(std::string_view(rows_).substr(begin, end - begin));
    row_ends.push_back(rows.size());
    begin = end;
  }
  rows_ = std::move(rows);
  row_ends_ = std::move(row_ends);
}

ReportRecords::Row ReportRecords::row(std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : row_ends_[index - 1];
  const std::string_view text = std::string_view(rows_).substr(begin, row_ends_[index] - begin);
  Row row;
  const std::size_t first = text.find(';');
  const std::size_t last = text.rfind(';');
  // "4711;A;B" has two semicolons and is incomplete: `installiert` becomes "A;B", and `demo` and
  // `demo_anzahl` stay empty. With no semicolon the whole text is the order number.
  if (first == std::string_view::npos || first == last ||
      std::count(text.begin(), text.end(), ';') < 3) {
    row.bestell_nr = text.substr(0, first);
    row.installiert = first == std::string_view::npos ? std::string_view() : text.substr(first + 1);
    row.complete = false;
    return row;
  }
  row.bestell_nr = text.substr(0, first);
  row.demo_anzahl = text.substr(last + 1);
  // The outer semicolons are taken as the borders of the first and last field. In "10;A;B;2" the
  // middle "A;B" splits in two; in "10;A;X;B;2" the middle "A;X;B" has a second semicolon, so it
  // stays whole in `installiert`.
  const std::string_view middle = text.substr(first + 1, last - first - 1);
  const std::size_t border = middle.find(';');
  row.split = middle.find(';', border + 1) == std::string_view::npos;
  row.installiert = row.split ? middle.substr(0, border) : middle;
  row.demo = row.split ? middle.substr(border + 1) : std::string_view();
  return row;
}

// Both reports must be finished and in the same encoding, as values are compared byte by byte. The
// order of the calls is the order of the groups in the result.
Comparison CompareReports(const ReportRecords& old_report, const ReportRecords& new_report) {
  Comparison comparison;
  if (old_report.data_source() != new_report.data_source()) {
    comparison.differences.push_back({Difference::Kind::kDataSource, "", "",
                                      old_report.data_source(), new_report.data_source(), 0});
  }
  CompareSettings(old_report, new_report, comparison);
  CompareConfiguration(old_report, new_report, comparison);
  return comparison;
}

bool DifferOnlyInTrailingBlanks(std::string_view a, std::string_view b) {
  const auto trimmed = [](std::string_view text) {
    // For an empty text or one of blanks only, find_last_not_of returns npos, and adding 1 wraps
    // to 0, which leaves nothing. Tabs are not trimmed.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  };
  return a != b && trimmed(a) == trimmed(b);
}

}  // namespace quastor::check

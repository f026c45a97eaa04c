#pragma once

#include "check/record_rule.h"
#include "check/report_reader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quastor::check {

// The largest report compared: its rows are held in memory (their bytes and about 70 bytes of
// index and sort key a row), so a larger file, which no installation's report comes near, is
// refused before it can fill the memory.
constexpr std::uint64_t kMaxComparedReportSize = 32 * 1024 * 1024;

// A report's lines put back together into its records by the rule in record_rule.h, all held
// for the comparison. The rows' bytes are kept in one block, with 8 bytes of index a row: the
// memory grows with the configuration's bytes, not with any copy per row.
class ReportRecords : public LineSink {
 public:
  void LinePart(const unsigned char* data, std::size_t size) override;
  void LineEnd() override;
  // Ends a row still open at the end of the file; the records are then complete.
  void Finish();
  // Every value turned into another encoding (the separators, ASCII, stay), so that reports in
  // different code pages compare by their characters.
  void Recode(const std::function<std::string(std::string_view)>& recode);

  struct Row {
    std::string_view bestell_nr;
    std::string_view demo_anzahl;
    // installiert and Demo: split at the one semicolon between them; when there are more (a
    // value held one), `split` is false and `installiert` holds both with their semicolons.
    std::string_view installiert;
    std::string_view demo;
    bool split = true;
    // False for a line that is no whole row (fewer than three semicolons): all after the first
    // semicolon in `installiert`.
    bool complete = true;
  };

  const std::string& data_source() const { return data_source_; }
  const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }
  std::size_t row_count() const { return row_ends_.size(); }
  Row row(std::size_t index) const;

 private:
  enum class Section { kDataSource, kSettings, kRows };
  void EndSettingsLine();
  void EndRowLine();
  void OpenRow();

  Section section_ = Section::kDataSource;
  std::string line_;  // the current line, up to its end; not used for rows
  std::string data_source_;
  std::vector<std::pair<std::string, std::string>> settings_;
  std::string rows_;  // all rows, one after the other, each line break kept as LF
  std::vector<std::uint64_t> row_ends_;
  std::size_t open_row_begin_ = 0;  // where the row being read begins in rows_
  bool row_open_ = false;
  RowRule row_rule_;            // of the open row
  bool value_goes_on_ = false;  // the last settings line ended with a value's CR
};

// One difference between an older and a newer report.
struct Difference {
  enum class Kind {
    kDataSource,      // old → new
    kSettingAdded,    // key: the name; new
    kSettingRemoved,  // key: the name; old
    kSettingChanged,  // key: the name; old → new
    kRowAdded,        // key: BestellNr; new: the row's other fields as written
    kRowRemoved,      // key: BestellNr; old: the same
    kRowChanged,      // key: BestellNr; field; old → new
  };
  Kind kind;
  std::string key;
  std::string field;  // for kRowChanged: "installiert", "Demo", "DemoAnzahl" or both first
  std::string old_value;
  std::string new_value;
  // Which occurrence of a name or order number that occurs more than once (1, 2, ...), else 0.
  std::size_t occurrence = 0;
};

// An order number or setting name that occurs more than once in a report: compared in file
// order within it.
struct Repeated {
  bool setting = false;
  std::string key;
  std::size_t old_count = 0;
  std::size_t new_count = 0;
};

struct Comparison {
  std::vector<Difference> differences;
  std::vector<Repeated> repeated;
  // The code page of the values (0 before a comparison), and of each file's bytes when they
  // differed and both were turned into UTF-8 first.
  unsigned code_page = 0;
  unsigned old_code_page = 0;
  unsigned new_code_page = 0;
};

// The differences, grouped: the data source, the settings (the five in their usual order, then
// any other name), the configuration rows by order number.
Comparison CompareReports(const ReportRecords& old_report, const ReportRecords& new_report);

// Whether two values differ only in blanks at their end.
bool DifferOnlyInTrailingBlanks(std::string_view a, std::string_view b);

}  // namespace quastor::check

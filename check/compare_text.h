#pragma once

#include "check/report_check.h"
#include "check/report_compare.h"
#include "check/verdict_text.h"

#include <string>

namespace quastor::check {

// Both files of a comparison with their verdicts; compared only when both are unchanged.
struct ComparedFiles {
  std::string old_name;  // UTF-8, for the output
  std::string new_name;
  CheckResult old_result;
  CheckResult new_result;
};

// Whether both files are unchanged reports, which alone are compared.
bool BothUnchanged(const ComparedFiles& files);

// For a person, in German and UTF-8: one line per difference, grouped, or "keine Unterschiede";
// when a file is no unchanged report, its verdict line and that nothing was compared.
std::string ComparisonText(const ComparedFiles& files, const Comparison& comparison,
                           const DisplayOptions& options);

// The same as one JSON object on one line: both verdicts and the differences as data.
std::string ComparisonJson(const ComparedFiles& files, const Comparison& comparison,
                           const DisplayOptions& options);

// 0 no differences, 1 differences, 2 a file is no unchanged report.
int ComparisonExitCode(const ComparedFiles& files, const Comparison& comparison);

}  // namespace quastor::check

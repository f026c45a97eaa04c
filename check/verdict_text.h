#pragma once

#include "check/report_check.h"

#include <string>
#include <string_view>

namespace quastor::check {

// How the values of a report are shown: the Windows code page the sender's bytes are in, 0 to
// tell it from the report.
struct DisplayOptions {
  unsigned code_page = 0;
};

// The code page a report's values are shown in: the one given, else UTF-8 (65001) for a text
// that is valid UTF-8 beyond ASCII (the Linux program's), else 1252 (the Windows program's).
unsigned ShownCodePage(const CheckResult& result, const DisplayOptions& options);
// "65001 (UTF-8)", "1250", for the line.
std::string CodePageText(unsigned code_page);

// One line for a person, in German and UTF-8, with its line feed: the file's name, the verdict
// and, for an unchanged report, its data source, settings and number of configuration rows.
std::string VerdictLine(const std::string& file_name, const CheckResult& result,
                        const DisplayOptions& options);

// The same as one JSON object on one line, with its line feed. "file" is the name as UTF-8;
// when the name is no valid UTF-8 (each invalid byte then stands as U+FFFD there), "file_hex"
// holds its bytes as hexadecimal digits, else null.
std::string VerdictJson(const std::string& file_name, const CheckResult& result,
                        const DisplayOptions& options);

// The same object without its line feed, for the comparison's JSON.
std::string VerdictJsonObject(const std::string& file_name, const CheckResult& result,
                              const DisplayOptions& options);

// A report's value for a person: decoded from the code page, control characters written out.
std::string ShownValue(std::string_view bytes, const DisplayOptions& options);
// The same as a JSON string, quoted.
std::string JsonValue(std::string_view bytes, const DisplayOptions& options);
// UTF-8 text as a JSON string, quoted.
std::string JsonString(std::string_view utf8);

// The process's exit code for all verdicts: 2 when any file is no report or unreadable, else 1
// when any is changed, else 0.
int ExitCode(int worst_so_far, Verdict verdict);

// A file's name (or any text) for the line: control characters and bytes that are no UTF-8
// written out as a value's are (\r, \n, \t, \xHH, \u0080 to \u009F).
std::string ShownName(std::string_view name);

// Text that may hold any bytes as valid UTF-8: each invalid sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view text);

}  // namespace quastor::check

#pragma once

#include "os/encoded_text.h"
#include "report/file_replace.h"

#include <string>

namespace quastor::report {

inline constexpr const char kReportFileName[] = "BRMSKonf.dat";

// The file's bytes: the MD5 digest line of the report text from its fourth byte on, then the
// text, every line feed written as carriage return and line feed.
std::string ReportFileBytes(const os::AnsiText& report_text);

// Writes ReportFileBytes(report_text) as <desktop_path>/BRMSKonf.dat, the text's bytes as they
// are. The new file is written
// completely to a hidden temporary file in the same folder, flushed and renamed over the old
// one (ReplaceFileWhole); on any failure the temporary file is removed, an existing report stays as
// it was and the result says why.
WriteResult WriteReportFileContent(const os::NativePath& desktop_path,
                                   const os::AnsiText& report_text);

}  // namespace quastor::report

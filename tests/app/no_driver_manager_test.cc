// Without a usable ODBC driver manager there is no ODBC at all: the run ends as such, writes
// nothing, and the message names the driver manager, blaming neither the password nor the data
// source's driver, which an administrator would then look for in vain.
#include "app/form1.h"
#include "app/report_run.h"
#include "report/report_file.h"
#include "tests/db/platform_names.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quastor::app {
namespace {

TEST(NoDriverManager, TheRunEndsAsSuchAndWritesNothing) {
  const test::TempDir desktop;
  for (const char* library : {test::kMissingDriverManager, test::kLibraryWithoutOdbc}) {
    ReportOutcome outcome;
    {
      ReportRun run(library);
      ReportRunInput input;
      input.data_source = os::AnsiText("BrimselN");
      input.report_name = os::AnsiText("brimseln");
      input.desktop_path = os::NativePath(desktop.path());
      input.user = os::ConnectText("dba");
      input.password = os::ConnectSecret(os::Secret(std::string("geheim")));
      outcome = run.Run(std::move(input));
      run.Finish();
    }
    EXPECT_EQ(outcome.kind, ReportOutcomeKind::kNoDriverManager) << library;
    EXPECT_FALSE(std::filesystem::exists(desktop.File(report::kReportFileName))) << library;
  }
}

TEST(NoDriverManager, TheMessageNamesTheDriverManager) {
  const std::string text =
      ConnectFailureMessage({ReportOutcomeKind::kNoDriverManager, ""}, "BrimselN", 30);
  EXPECT_EQ(text, std::string(kConnectFailedLead) + "Der ODBC-Treiber-Manager (" +
                      test::kDriverManagerShownName +
                      ") ist nicht installiert oder kann nicht geladen werden.\n\n"
                      "Bitte wenden Sie sich an den Administrator Ihres Computers.");
}

}  // namespace
}  // namespace quastor::app

// File-mode refusals of the report writer. Root ignores file modes, so run_restricted.sh
// starts this program as an unprivileged user; run as root it fails instead of passing.
#include "report/report_file.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace quastor::report {
namespace {

constexpr char kOldReport[] = "old report\r\n";
const std::string kNewText = "brimseln\nFirma;Neu\n\n";

// Each test takes write permission from one thing, the folder or the report, and expects its own
// fault for it, although the system's message is the same for both.
class ProtectedTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, but TearDown still runs.
    ASSERT_NE(geteuid(), 0u) << "root ignores file modes: start this through run_restricted.sh";
    ASSERT_TRUE(folder_.isValid());
    test_files::WriteAll(ReportPath(), kOldReport);
  }
  void TearDown() override {
    // Let QTemporaryDir remove what it made.
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QString ReportPath() const { return folder_.filePath(kReportFileName); }
  std::string Desktop() const { return test_files::Local8Bit(folder_.path()); }

  // Both tests leave the owner's read permission in place, so the report can still be read and the
  // folder listed.
  void ExpectOldReportUntouched() const {
    EXPECT_EQ(test_files::ReadAll(ReportPath()), kOldReport);
    EXPECT_EQ(test_files::Entries(folder_.path()), QStringList{kReportFileName});
  }

  QTemporaryDir folder_;
};

TEST_F(ProtectedTargetTest, WriteProtectedDesktopFolder) {
  // Mode 0500: entries can be listed and opened, but none can be created, renamed or removed.
  ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::ExeOwner));
  const WriteResult result =
      WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText(kNewText));
  EXPECT_EQ(result.fault, WriteFault::kFolderNotWritable);
  EXPECT_EQ(result.system_message, "Permission denied");
  ExpectOldReportUntouched();
}

TEST_F(ProtectedTargetTest, WriteProtectedReportFile) {
  // The folder stays writable, and a rename over the report needs no more than that. The refusal
  // must therefore come from looking at the report's own mode.
  ASSERT_TRUE(QFile::setPermissions(ReportPath(), QFile::ReadOwner));
  const WriteResult result =
      WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText(kNewText));
  EXPECT_EQ(result.fault, WriteFault::kFileWriteProtected);
  EXPECT_EQ(result.system_message, "Permission denied");
  ExpectOldReportUntouched();
}

}  // namespace
}  // namespace quastor::report

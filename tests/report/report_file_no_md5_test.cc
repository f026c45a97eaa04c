// A digest that cannot be computed is a failed report, never a made-up line of digits. The
// MD5 below stands in for the library's (the linker takes it first): it always fails.
#include "report/digest.h"
#include "report/md5.h"
#include "report/report_file.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

namespace quastor::report {

bool ComputeMd5(const unsigned char*, std::size_t, Md5Digest&) { return false; }

namespace {

const std::string kText = "brimseln\nFirma;Neu\n\n";

TEST(NoMd5, DigestToHexFailsAndLeavesTheBuffer) {
  char buffer[33] = "untouched";
  EXPECT_FALSE(
      DigestToHex(reinterpret_cast<const unsigned char*>(kText.data()), kText.size(), buffer));
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ReportFileBytes(kText), "");
}

TEST(NoMd5, NoReportIsWrittenAndTheOldOneStays) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string desktop = test_files::Local8Bit(folder.path());
  EXPECT_FALSE(WriteReportFileContent(desktop, kText));
  EXPECT_TRUE(test_files::Entries(folder.path()).isEmpty());

  test_files::WriteAll(folder.filePath(kReportFileName), "old report\r\n");
  EXPECT_FALSE(WriteReportFileContent(desktop, kText));
  EXPECT_EQ(test_files::ReadAll(folder.filePath(kReportFileName)), "old report\r\n");
  EXPECT_EQ(test_files::Entries(folder.path()), QStringList{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

// A disk that fills up while the report is written. run_restricted.sh mounts a tiny tmpfs in
// a private mount namespace and names it in QUASTOR_TEST_FULL_DISK_DIR; without it the test
// fails instead of passing.
#include "report/report_file.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sys/statvfs.h>

#include <cstdlib>

namespace quastor::report {
namespace {

TEST(FullDisk, FailsAndLeavesTheOldReport) {
  const char* mount_point = std::getenv("QUASTOR_TEST_FULL_DISK_DIR");
  ASSERT_NE(mount_point, nullptr) << "no small file system given: start through run_restricted.sh";
  struct statvfs disk {};
  ASSERT_EQ(statvfs(mount_point, &disk), 0);
  const unsigned long long capacity =
      static_cast<unsigned long long>(disk.f_blocks) * disk.f_frsize;
  ASSERT_LE(capacity, 64u * 1024u) << mount_point << " is not a small file system";

  const QString desktop = QFile::decodeName(mount_point);
  const QString report_path = QDir(desktop).filePath(kReportFileName);
  test_files::WriteAll(report_path, "old report\r\n");
  std::string text = "brimseln\n";
  for (int i = 0; i < 4000; ++i) text.append("Firma;Viel zu gross\n");  // 80 KB

  const WriteResult result =
      WriteReportFileContent(os::NativePath(mount_point), os::AnsiText(text));
  EXPECT_EQ(result.fault, WriteFault::kDiskFull);
  EXPECT_EQ(result.system_message, "No space left on device");
  EXPECT_EQ(test_files::ReadAll(report_path), "old report\r\n");
  EXPECT_EQ(test_files::Entries(desktop), QStringList{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

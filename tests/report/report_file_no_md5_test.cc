// A digest that cannot be computed is a failed report, never a made-up line of digits. The
// MD5 below stands in for the library's (the linker takes it first): it always fails.
#include "report/digest.h"
#include "report/md5.h"
#include "report/report_file.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quastor::report {

bool ComputeMd5(const unsigned char*, std::size_t, Md5Digest&) { return false; }

namespace {

const std::string kText = "brimseln\nFirma;Neu\n\n";

// Every name in the folder, hidden ones included.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(NoMd5, DigestToHexFailsAndLeavesTheBuffer) {
  char buffer[33] = "untouched";
  EXPECT_FALSE(
      DigestToHex(reinterpret_cast<const unsigned char*>(kText.data()), kText.size(), buffer));
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(ReportFileBytes(kText), "");
}

TEST(NoMd5, NoReportIsWrittenAndTheOldOneStays) {
  const test::TempDir folder;
  ASSERT_FALSE(folder.path().empty());
  EXPECT_FALSE(WriteReportFileContent(folder.path(), kText));
  EXPECT_TRUE(Entries(folder.path()).empty());

  const std::string report = folder.File(kReportFileName);
  ASSERT_TRUE(test::WriteFile(report, "old report\r\n"));
  EXPECT_FALSE(WriteReportFileContent(folder.path(), kText));
  EXPECT_EQ(ReadAll(report), "old report\r\n");
  EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

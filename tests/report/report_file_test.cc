#include "report/report_file.h"
#include "report/digest.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <string>
#include <string_view>

namespace quastor::report {
namespace {

std::string Digest(std::string_view bytes) {
  char buffer[33];
  std::fill(std::begin(buffer), std::end(buffer), 'X');
  EXPECT_TRUE(
      DigestToHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), buffer));
  return std::string(buffer, sizeof buffer);  // includes the terminator
}

TEST(DigestToHex, Rfc1321TestSuite) {
  // The expected digests are those listed in RFC 1321, appendix A.5.
  struct Row {
    std::string_view input;
    std::string_view digest;
  };
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Digest(row.input), std::string(row.digest) + '\0') << "input: " << row.input;
  }
}

TEST(ReportFileBytes, ExactBytes) {
  struct Row {
    const char* what;
    std::string text;
    std::string file;
  };
  const Row rows[] = {
      // printf 'mseln\n\n' | md5sum
      {"both tables empty", "brimseln\n\n", "79de05adb216ff44daf2c73a13bb517d\r\nbrimseln\r\n\r\n"},
      // printf 'mseln\nFirma;A\r\nB\n\n' | md5sum
      {"carriage return and line feed in a value", "brimseln\nFirma;A\r\nB\n\n",
       "442889c790a7d30216b5e8f22a545c75\r\nbrimseln\r\nFirma;A\r\r\nB\r\n\r\n"},
      // printf 'msel.db\nOrt;K\xe4rnten\n\n' | md5sum
      {"a Latin-1 byte", "brimsel.db\nOrt;K\xE4rnten\n\n",
       "a249fe13a2290af74ac245cbc791fb94\r\nbrimsel.db\r\nOrt;K\xE4rnten\r\n\r\n"},
      // printf '' | md5sum: a text of three bytes or less leaves nothing to digest
      {"two bytes", "ab", "d41d8cd98f00b204e9800998ecf8427e\r\nab"},
      {"empty", "", "d41d8cd98f00b204e9800998ecf8427e\r\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReportFileBytes(row.text), row.file) << row.what;
  }
}

// Lines shorter and longer than any write buffer, and a text without a final line feed.
std::string LargeReportText() {
  std::string text = "brimseln\n";
  for (int i = 0; i < 3000; ++i) text.append(std::string(i % 97, 'a' + i % 26)).append("\n");
  text.append(std::string(200000, 'L')).append("\n\n\n");
  text.append(std::string(70000, 'M'));
  return text;
}

std::string WithCrLf(std::string_view text) {
  std::string widened;
  for (const char c : text) {
    if (c == '\n') widened.push_back('\r');
    widened.push_back(c);
  }
  return widened;
}

TEST(ReportFileBytes, LargeTextWidensEveryLineFeed) {
  const std::string text = LargeReportText();
  const std::string digest = Digest(std::string_view(text).substr(3));
  EXPECT_EQ(ReportFileBytes(text), digest.substr(0, 32) + "\r\n" + WithCrLf(text));
}

class WriteReportFileContentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  std::string Desktop() const { return test_files::Local8Bit(folder_.path()); }
  QString ReportPath() const { return folder_.filePath(kReportFileName); }

  QStringList Entries() const { return test_files::Entries(folder_.path()); }

  QTemporaryDir folder_;
};

TEST_F(WriteReportFileContentTest, WritesTheExactBytesAndNothingElse) {
  const std::string text = LargeReportText();
  ASSERT_TRUE(WriteReportFileContent(Desktop(), text));
  EXPECT_EQ(test_files::ReadAll(ReportPath()), ReportFileBytes(text));
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, ReplacesALongerFileCompletely) {
  test_files::WriteAll(ReportPath(), std::string(5000, 'o'));
  ASSERT_TRUE(WriteReportFileContent(Desktop(), "brimseln\n\n"));
  EXPECT_EQ(test_files::ReadAll(ReportPath()),
            "79de05adb216ff44daf2c73a13bb517d\r\nbrimseln\r\n\r\n");
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, DesktopPathInTheLocaleEncoding) {
  // A German desktop folder; the path arrives as the UTF-8 bytes of the locale.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QString::fromUtf8("Arbeitsfläche")));
  const std::string desktop = Desktop() +
                              "/Arbeitsfl\xC3\xA4"
                              "che";
  ASSERT_TRUE(WriteReportFileContent(desktop, "brimseln\n\n"));
  EXPECT_EQ(test_files::ReadAll(folder_.filePath(QString::fromUtf8("Arbeitsfläche/BRMSKonf.dat"))),
            ReportFileBytes("brimseln\n\n"));
}

TEST_F(WriteReportFileContentTest, MissingFolderOrNoPathFails) {
  EXPECT_FALSE(WriteReportFileContent(Desktop() + "/missing", "brimseln\n\n"));
  EXPECT_FALSE(WriteReportFileContent("", "brimseln\n\n"));
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(WriteReportFileContentTest, AFolderInPlaceOfTheFileFailsAndStays) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir(kReportFileName));
  EXPECT_FALSE(WriteReportFileContent(Desktop(), "brimseln\n\n"));
  EXPECT_TRUE(QFileInfo(ReportPath()).isDir());
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

// The report file on Windows: the digest through CNG, the file's bytes, the replace through a
// hidden temporary file, FlushFileBuffers and MoveFileExA, and that file's removal from another
// thread when the session ends.

#include "report/digest.h"
#include "report/file_replace.h"
#include "report/report_file.h"
#include "tests/report/digest_check.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

namespace quastor::report {
namespace {

namespace fs = std::filesystem;

TEST(DigestToHex, Rfc1321TestSuiteThroughCng) { test_digest::ExpectRfc1321TestSuite(); }

TEST(ReportFileBytes, SameBytesAsOnLinux) {
  const std::pair<std::string, std::string> rows[] = {
      // printf 'mseln\n\n' | md5sum
      {"brimseln\n\n", "79de05adb216ff44daf2c73a13bb517d\r\nbrimseln\r\n\r\n"},
      // printf 'mseln\nFirma;A\r\nB\n\n' | md5sum
      {"brimseln\nFirma;A\r\nB\n\n",
       "442889c790a7d30216b5e8f22a545c75\r\nbrimseln\r\nFirma;A\r\r\nB\r\n\r\n"},
      // printf 'msel.db\nOrt;K\xe4rnten\n\n' | md5sum
      {"brimsel.db\nOrt;K\xE4rnten\n\n",
       "a249fe13a2290af74ac245cbc791fb94\r\nbrimsel.db\r\nOrt;K\xE4rnten\r\n\r\n"},
  };
  for (const auto& [text, file] : rows) EXPECT_EQ(ReportFileBytes(text), file) << text;
}

// A fresh folder below the Wine user's temporary folder, removed afterwards.
class ReportFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "quastor-test-" + std::to_string(GetCurrentProcessId()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    ASSERT_TRUE(fs::create_directory(folder_)) << folder_;
  }
  void TearDown() override {
    // Read-only files would stop remove_all.
    for (const auto& entry : fs::directory_iterator(folder_)) {
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder_);
  }

  std::string Path(std::string_view name) const { return folder_ + "\\" + std::string(name); }
  std::string Report() const { return Path(kReportFileName); }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<unreadable>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void Write(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }
  // Everything in the folder, hidden files included: a left-over temporary file shows here.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::string folder_;
};

const std::string kText = "brimseln\nFirma;Brimsel GmbH\n\n";

TEST_F(ReportFolderTest, WritesTheExactBytesAsAVisibleFileAndNothingElse) {
  ASSERT_TRUE(WriteReportFileContent(folder_, kText));
  EXPECT_EQ(Read(Report()), ReportFileBytes(kText));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
  const DWORD attributes = GetFileAttributesA(Report().c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
      << "the temporary file's hidden attribute must not reach the report";
}

TEST_F(ReportFolderTest, ReplacesALongerFileCompletely) {
  Write(Report(), std::string(5000, 'o'));
  ASSERT_TRUE(WriteReportFileContent(folder_, kText));
  EXPECT_EQ(Read(Report()), ReportFileBytes(kText));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
}

TEST_F(ReportFolderTest, RefusedTargetsFailAndStayAsTheyWere) {
  // A write-protected report: the old bytes stay, no temporary file is left.
  Write(Report(), "alter Bericht");
  ASSERT_TRUE(SetFileAttributesA(Report().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteReportFileContent(folder_, kText));
  EXPECT_EQ(Read(Report()), "alter Bericht");
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});

  // A folder of the report's name.
  SetFileAttributesA(Report().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove(Report());
  fs::create_directory(Report());
  EXPECT_FALSE(WriteReportFileContent(folder_, kText));
  EXPECT_TRUE(fs::is_directory(Report()));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});

  // No folder at all, or no path.
  EXPECT_FALSE(WriteReportFileContent(Path("fehlt"), kText));
  EXPECT_FALSE(WriteReportFileContent("", kText));
}

TEST_F(ReportFolderTest, AFailedWriteRemovesTheTemporaryFileAndKeepsTheOldReport) {
  Write(Report(), "alter Bericht");
  const bool replaced = ReplaceFileWhole(folder_, kReportFileName, [](const ByteSink& sink) {
    return sink("halb geschrieben") && false;  // gives up after a first piece
  });
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Read(Report()), "alter Bericht");
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
}

TEST_F(ReportFolderTest, RemovesLeftoversOfKilledWritesAndNothingElse) {
  const std::string ours[] = {TemporaryFileName(kReportFileName, "a1B2c3"),
                              TemporaryFileName(kReportFileName, "ZZZZZZ")};
  const std::set<std::string> others = {
      ".BRMSKonf.dat.part-abc",      // suffix too short
      ".BRMSKonf.dat.part-abcdefg",  // suffix too long
      ".BRMSKonf.dat.part-ab_cde",   // not letters and digits
      "BRMSKonf.dat.part-abcdef",    // not hidden by name
      ".Other.dat.part-abcdef",      // another file's
  };
  for (const std::string& name : ours) {
    Write(Path(name), "Rest");
    // Left as a killed run leaves it: hidden (and here read-only as well).
    SetFileAttributesA(Path(name).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  }
  for (const std::string& name : others) Write(Path(name), "fremd");
  const std::string folder_of_that_name = TemporaryFileName(kReportFileName, "Ordner");
  fs::create_directory(Path(folder_of_that_name));

  ASSERT_TRUE(WriteReportFileContent(folder_, kText));

  std::set<std::string> expected = others;
  expected.insert(kReportFileName);
  expected.insert(folder_of_that_name);
  EXPECT_EQ(Entries(), expected);
}

TEST_F(ReportFolderTest, ATemporaryFileStillBeingWrittenStays) {
  // Another Quastor writing at this moment holds its temporary file open without sharing.
  const std::string busy = Path(TemporaryFileName(kReportFileName, "busy01"));
  const HANDLE held = CreateFileA(busy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool written = WriteReportFileContent(folder_, kText);
  CloseHandle(held);
  EXPECT_TRUE(written);
  EXPECT_TRUE(fs::exists(busy));
}

TEST_F(ReportFolderTest, RemovedFromAnotherThreadDuringTheWriteNothingStaysButTheOldReport) {
  Write(Report(), "alter Bericht");
  const HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  const HANDLE removed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool replaced = true;
  // The report run's thread writes; the window's thread gets the end of the session.
  std::thread writer([&] {
    const std::string megabyte(1 << 20, 'x');
    replaced = ReplaceFileWhole(folder_, kReportFileName, [&](const ByteSink& sink) {
      for (int i = 0; i < 8; ++i) {
        if (!sink(megabyte)) return false;
      }
      SetEvent(written);
      WaitForSingleObject(removed, 30000);
      // The write goes on to its end, into a file that is already doomed.
      for (int i = 0; i < 8; ++i) {
        if (!sink(megabyte)) return false;
      }
      return true;
    });
  });
  const bool writing = WaitForSingleObject(written, 30000) == WAIT_OBJECT_0;
  const std::size_t entries_while_writing = Entries().size();
  RemovePendingTemporaryFile();
  SetEvent(removed);
  writer.join();
  CloseHandle(written);
  CloseHandle(removed);
  ASSERT_TRUE(writing);
  EXPECT_EQ(entries_while_writing, 2u) << "the report and the temporary file";
  EXPECT_FALSE(replaced);
  EXPECT_EQ(Read(Report()), "alter Bericht");
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});

  // With no write under way it does nothing, and the next write is whole.
  RemovePendingTemporaryFile();
  ASSERT_TRUE(WriteReportFileContent(folder_, kText));
  EXPECT_EQ(Read(Report()), ReportFileBytes(kText));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

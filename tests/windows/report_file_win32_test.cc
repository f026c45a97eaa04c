// The report file on Windows: the digest and the file's bytes, the replace through a hidden
// temporary file, FlushFileBuffers and MoveFileExW, and that file's removal from another thread
// when the session ends; desktops named outside the ANSI code page and past MAX_PATH.

#include "os/encoded_text_win32.h"
#include "os/wide_path_win32.h"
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
#include <vector>

namespace quastor::report {
namespace {

namespace fs = std::filesystem;

TEST(DigestToHex, Rfc1321TestSuite) { test_digest::ExpectRfc1321TestSuite(); }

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
  for (const auto& [text, file] : rows)
    EXPECT_EQ(ReportFileBytes(os::AnsiText(text)), file) << text;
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
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)));
  EXPECT_EQ(Read(Report()), ReportFileBytes(os::AnsiText(kText)));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
  const DWORD attributes = GetFileAttributesA(Report().c_str());
  EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
      << "the temporary file's hidden attribute must not reach the report";
}

TEST_F(ReportFolderTest, ReplacesALongerFileCompletely) {
  Write(Report(), std::string(5000, 'o'));
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)));
  EXPECT_EQ(Read(Report()), ReportFileBytes(os::AnsiText(kText)));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
}

TEST_F(ReportFolderTest, RefusedTargetsFailAndStayAsTheyWere) {
  // A write-protected report: the old bytes stay, no temporary file is left.
  Write(Report(), "alter Bericht");
  ASSERT_TRUE(SetFileAttributesA(Report().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)).fault,
            WriteFault::kFileWriteProtected);
  EXPECT_EQ(Read(Report()), "alter Bericht");
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});

  // A folder of the report's name.
  SetFileAttributesA(Report().c_str(), FILE_ATTRIBUTE_NORMAL);
  fs::remove(Report());
  fs::create_directory(Report());
  EXPECT_EQ(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)).fault,
            WriteFault::kNameTaken);
  EXPECT_TRUE(fs::is_directory(Report()));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});

  // No folder at all, or no path.
  const WriteResult missing =
      WriteReportFileContent(os::NativePath(Path("fehlt")), os::AnsiText(kText));
  EXPECT_EQ(missing.fault, WriteFault::kFolderMissing);
  EXPECT_NE(missing.system_message.find("(3)"), std::string::npos) << missing.system_message;
  EXPECT_EQ(WriteReportFileContent(os::NativePath(""), os::AnsiText(kText)).fault,
            WriteFault::kFolderMissing);
}

TEST_F(ReportFolderTest, AFailedWriteRemovesTheTemporaryFileAndKeepsTheOldReport) {
  Write(Report(), "alter Bericht");
  const WriteResult replaced = ReplaceFileWhole(folder_, kReportFileName, [](const ByteSink& sink) {
    return sink("halb geschrieben") && false;  // gives up after a first piece
  });
  EXPECT_EQ(replaced.fault, WriteFault::kOther);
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

  ASSERT_TRUE(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)));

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
  const bool written =
      static_cast<bool>(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)));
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
    replaced =
        static_cast<bool>(ReplaceFileWhole(folder_, kReportFileName, [&](const ByteSink& sink) {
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
        }));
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
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(folder_), os::AnsiText(kText)));
  EXPECT_EQ(Read(Report()), ReportFileBytes(os::AnsiText(kText)));
  EXPECT_EQ(Entries(), std::set<std::string>{kReportFileName});
}

// Folders below the Wine user's temporary folder made and removed through the W functions with
// the long-path form, which the narrow and std::filesystem ones here cannot reach.
class WideFolders {
 public:
  WideFolders() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    base_ = std::wstring(temp, length) + L"quastor-wide-" + std::to_wstring(GetCurrentProcessId());
    Make(base_);
  }
  WideFolders(const WideFolders&) = delete;
  WideFolders& operator=(const WideFolders&) = delete;
  ~WideFolders() {
    for (auto file = files_.rbegin(); file != files_.rend(); ++file) {
      DeleteFileW(os::LongPathForm(*file).c_str());
    }
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      RemoveDirectoryW(os::LongPathForm(*folder).c_str());
    }
  }

  const std::wstring& base() const { return base_; }
  // Makes every level of base\<relative> (separated by "\\").
  std::wstring MakeBelow(const std::wstring& relative) {
    std::wstring path = base_;
    for (std::size_t start = 0; start <= relative.size();) {
      const std::size_t end = std::min(relative.find(L'\\', start), relative.size());
      path += L"\\" + relative.substr(start, end - start);
      Make(path);
      start = end + 1;
    }
    return path;
  }
  // A file that the test expects to find; removed with the folders.
  void WillRemove(const std::wstring& path) { files_.push_back(path); }

  static std::string Read(const std::wstring& path) {
    const HANDLE file = CreateFileW(os::LongPathForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<unreadable>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
      bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
  }
  // The names in the folder, hidden ones included.
  static std::set<std::wstring> Entries(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW(os::LongPathForm(folder + L"\\*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
    return names;
  }

 private:
  // A level that an earlier path made already stays for that path to remove.
  void Make(const std::wstring& path) {
    if (CreateDirectoryW(os::LongPathForm(path).c_str(), nullptr)) {
      made_.push_back(path);
      return;
    }
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS))
        << "at " << path.size() << " characters";
  }

  std::wstring base_;
  std::vector<std::wstring> made_;
  std::vector<std::wstring> files_;
};

std::string Utf8(const std::wstring& path) {
  return os::WideToNativePath(path).value_or(os::NativePath("?")).bytes();
}

TEST(WideDesktop, NamesOutsideTheCodePageAndPathsPastMaxPath) {
  WideFolders folders;
  // What a best fit of the names makes of them: the report must never land there.
  const std::wstring best_fitted = folders.MakeBelow(L"Lukasz\\Desktop");
  const std::wstring base = folders.base();
  // Components that bring base\<relative> to `length` characters.
  const auto deep = [&base](std::size_t length) {
    std::wstring relative;
    while (base.size() + 1 + relative.size() < length) {
      if (!relative.empty()) relative.push_back(L'\\');
      relative.append(std::min<std::size_t>(60, length - base.size() - 1 - relative.size()), L'd');
    }
    if (relative.back() == L'\\') relative.back() = L'e';
    return relative;
  };
  const std::wstring rows[] = {
      L"\u0141ukasz\\Desktop",
      L"\u0420\u0430\u0431\u043E\u0447\u0438\u0439 \u0441\u0442\u043E\u043B",
      deep(240),  // the temporary file's path goes past MAX_PATH
      deep(600),  // the folder's own path does
  };
  for (const std::wstring& relative : rows) {
    const std::wstring desktop = folders.MakeBelow(relative);
    if (HasFatalFailure()) return;
    const std::wstring report = desktop + L"\\BRMSKonf.dat";
    folders.WillRemove(report);
    EXPECT_TRUE(WriteReportFileContent(os::NativePath(Utf8(desktop)), os::AnsiText(kText)))
        << desktop.size() << " characters";
    EXPECT_EQ(WideFolders::Read(report), ReportFileBytes(os::AnsiText(kText)))
        << desktop.size() << " characters";
    EXPECT_EQ(WideFolders::Entries(desktop), std::set<std::wstring>{L"BRMSKonf.dat"})
        << desktop.size() << " characters";
  }
  EXPECT_TRUE(WideFolders::Entries(best_fitted).empty());
}

}  // namespace
}  // namespace quastor::report

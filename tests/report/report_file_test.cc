/*
 * Checks the report writer in two stages: first the bytes that ReportFileBytes builds, against
 * digests written out here, then what WriteReportFileContent leaves on disk, where ReportFileBytes
 * often serves as the yardstick. The disk tests therefore rest on the byte tests. A fixture gives
 * each disk test a temporary folder of its own to play the desktop, and many of them end by
 * listing it, so that a stray temporary file fails them. KillWriteHalfway forks a child that dies
 * inside ReplaceFileWhole, which leaves the next write a real leftover to clear.
 */
#include "report/report_file.h"
#include "report/digest.h"
#include "report/file_replace.h"
#include "tests/report/digest_check.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>

namespace quastor::report {
namespace {

TEST(DigestToHex, Rfc1321TestSuite) { test_digest::ExpectRfc1321TestSuite(); }

// The digest covers the text from its fourth byte on, before line feeds are widened; the text
// itself then follows the digest line whole. Widening does not look at the byte before a line
// feed, so a value "A\r\nB" ends up as "A\r\r\nB". "ab" gives 36 bytes: 32 digits, CR LF and the
// two bytes.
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
    EXPECT_EQ(ReportFileBytes(os::AnsiText(row.text)), row.file) << row.what;
  }
}

// Lines shorter and longer than any write buffer, and a text without a final line feed.
std::string LargeReportText() {
  // The text comes to 416697 bytes with 3004 line feeds. The loop's lines are 0 to 96 bytes long,
  // so empty ones occur too.
  std::string text = "brimseln\n";
  for (int i = 0; i < 3000; ++i) text.append(std::string(i % 97, 'a' + i % 26)).append("\n");
  text.append(std::string(200000, 'L')).append("\n\n\n");
  text.append(std::string(70000, 'M'));
  return text;
}

// Puts a carriage return before every line feed, even one that already has one. It works byte by
// byte as a simple second opinion on ReportFileBytes.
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
  // substr throws when the text is shorter than three bytes; the large text never is.
  const std::string digest = test_digest::Digest(std::string_view(text).substr(3));
  // Digest returns 33 bytes with the terminator, which the file does not contain, hence the cut to
  // 32.
  EXPECT_EQ(ReportFileBytes(os::AnsiText(text)), digest.substr(0, 32) + "\r\n" + WithCrLf(text));
}

// googletest builds a new fixture for each test, so no test sees another's files, and the folder
// goes when the fixture is destroyed.
class WriteReportFileContentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

  // The writer takes the path as bytes in the file name encoding, while the Qt helpers take a
  // QString; both name the same folder.
  std::string Desktop() const { return test_files::Local8Bit(folder_.path()); }
  QString ReportPath() const { return folder_.filePath(kReportFileName); }

  QStringList Entries() const { return test_files::Entries(folder_.path()); }

  // The report as a link to an old report in `elsewhere`; the link's target.
  QString LinkReportToAnOldOne(const QTemporaryDir& elsewhere) const {
    const QString target = elsewhere.filePath("report.dat");
    test_files::WriteAll(target, "old report\r\n");
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(QFile::link(target, ReportPath()));
    return target;
  }

  QTemporaryDir folder_;
};

TEST_F(WriteReportFileContentTest, WritesTheExactBytesAndNothingElse) {
  const std::string text = LargeReportText();
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText(text)));
  EXPECT_EQ(test_files::ReadAll(ReportPath()), ReportFileBytes(os::AnsiText(text)));
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

// The new report has 46 bytes. Written over the old one without truncation, it would be followed
// by 4954 bytes of 'o'.
TEST_F(WriteReportFileContentTest, ReplacesALongerFileCompletely) {
  test_files::WriteAll(ReportPath(), std::string(5000, 'o'));
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(test_files::ReadAll(ReportPath()),
            "79de05adb216ff44daf2c73a13bb517d\r\nbrimseln\r\n\r\n");
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, DesktopPathInTheLocaleEncoding) {
  // A German desktop folder; the path arrives as the UTF-8 bytes of the locale.
  ASSERT_TRUE(QDir(folder_.path()).mkdir(QString::fromUtf8("Arbeitsfläche")));
  // The literal is split after \xA4 because a hex escape takes every hex digit that follows: the
  // 'c' of "che" would become part of it.
  const std::string desktop = Desktop() +
                              "/Arbeitsfl\xC3\xA4"
                              "che";
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(desktop), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(test_files::ReadAll(folder_.filePath(QString::fromUtf8("Arbeitsfläche/BRMSKonf.dat"))),
            ReportFileBytes(os::AnsiText("brimseln\n\n")));
}

TEST_F(WriteReportFileContentTest, ADesktopFarBeyondTwoHundredSixtyBytes) {
  // 602 characters in three parts of 200, since Linux file systems commonly limit a single name to
  // 255 bytes.
  const QString relative = QString(200, 'a') + "/" + QString(200, 'b') + "/" + QString(200, 'c');
  ASSERT_TRUE(QDir(folder_.path()).mkpath(relative));
  const std::string desktop = Desktop() + "/" + relative.toStdString();
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(desktop), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(test_files::ReadAll(folder_.filePath(relative + "/BRMSKonf.dat")),
            ReportFileBytes(os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(test_files::Entries(folder_.filePath(relative)), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, MissingFolderOrNoPathFails) {
  // The message is compared in English, so this needs a locale in which the system's error texts
  // are not translated.
  const WriteResult missing =
      WriteReportFileContent(os::NativePath(Desktop() + "/missing"), os::AnsiText("brimseln\n\n"));
  EXPECT_EQ(missing.fault, WriteFault::kFolderMissing);
  EXPECT_EQ(missing.system_message, "No such file or directory");
  // An empty path counts as a missing folder and does not fall back to the working directory.
  EXPECT_EQ(WriteReportFileContent(os::NativePath(""), os::AnsiText("brimseln\n\n")).fault,
            WriteFault::kFolderMissing);
  // The failed write must not have created the folder "missing" either.
  EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(WriteReportFileContentTest, AFolderInPlaceOfTheFileFailsAndStays) {
  ASSERT_TRUE(QDir(folder_.path()).mkdir(kReportFileName));
  EXPECT_EQ(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")).fault,
            WriteFault::kNameTaken);
  EXPECT_TRUE(QFileInfo(ReportPath()).isDir());
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

// Brings both sides of a comparison into one order, so that only the names count and not how the
// folder listing sorts dots and capitals.
QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

// stat follows a symbolic link, so this gives the mode of the file it leads to. The mask drops the
// file type: 0100640 becomes 0640.
mode_t Permissions(const QString& path) {
  struct stat status {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
  return status.st_mode & 07777;
}

// A leftover's name is a dot, the report's name, ".part-" and exactly six letters or digits. Each
// file in `kept` breaks one part of that: no dot, five or seven characters, an underscore, lower
// case in the report's name. "dir001" and "link01" do fit the pattern, so those two stay because
// of what they are, not what they are called.
TEST_F(WriteReportFileContentTest, RemovesLeftoversOfKilledWritesAndNothingElse) {
  // What a killed run leaves: removed by the next write.
  for (const char* leftover : {".BRMSKonf.dat.part-abc123", ".BRMSKonf.dat.part-Z9y8X7"}) {
    test_files::WriteAll(folder_.filePath(leftover), "6f1e...\r\nbrimseln\r\nFirma;");
  }
  // Names that only look alike, a folder and a symbolic link of the leftovers' pattern: kept,
  // and the link's target with them.
  QStringList kept = {".BRMSKonf.dat.partial",     "BRMSKonf.dat.ABC123",
                      ".BRMSKonf.dat.part-abc12",  ".BRMSKonf.dat.part-abc1234",
                      ".BRMSKonf.dat.part-abc_12", ".brmskonf.dat.part-abc123",
                      "BRMSKonf.dat.part-abc123"};
  for (const QString& name : kept) test_files::WriteAll(folder_.filePath(name), "not ours");
  ASSERT_TRUE(QDir(folder_.path()).mkdir(".BRMSKonf.dat.part-dir001"));
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString link_target = elsewhere.filePath("target");
  test_files::WriteAll(link_target, "not ours");
  ASSERT_TRUE(QFile::link(link_target, folder_.filePath(".BRMSKonf.dat.part-link01")));
  // The report itself joins the list, since the write below creates it.
  kept << ".BRMSKonf.dat.part-dir001"
       << ".BRMSKonf.dat.part-link01" << kReportFileName;

  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Sorted(Entries()), Sorted(kept));
  // Shows that the link was not followed and its target emptied or removed.
  EXPECT_EQ(test_files::ReadAll(link_target), "not ours");
}

// Root may delete anybody's file, so permissions do not protect this one: its name fits the
// pattern, and the owner is the one reason left to keep it.
TEST_F(WriteReportFileContentTest, AnotherUsersLeftoverStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  const QString leftover = folder_.filePath(".BRMSKonf.dat.part-abc123");
  test_files::WriteAll(leftover, "partial");
  ASSERT_EQ(::chown(QFile::encodeName(leftover).constData(), 65534, 65534), 0);
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Sorted(Entries()), Sorted({".BRMSKonf.dat.part-abc123", kReportFileName}));
}

TEST_F(WriteReportFileContentTest, ATemporaryFileStillBeingWrittenStays) {
  // Another Quastor writing right now holds a lock on its temporary file.
  const QString in_progress = folder_.filePath(".BRMSKonf.dat.part-run001");
  test_files::WriteAll(in_progress, "partial");
  // flock needs no write access. The lock belongs to this open file, so it also holds off a second
  // open of the same file within this process.
  const int fd = ::open(QFile::encodeName(in_progress).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // A writer that waited for the lock would hang here, because this thread holds it; it has to
  // pass over a locked file.
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Sorted(Entries()), Sorted({".BRMSKonf.dat.part-run001", kReportFileName}));

  ::close(fd);  // that run has ended without renaming: now it is a leftover
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

// Writes the large report over the one in `desktop` in a child process that is killed halfway
// through the file, digest line and all already written; a failure unless the kill ended it.
::testing::AssertionResult KillWriteHalfway(const std::string& desktop) {
  // Built before the fork, so that the child has only the writing left to do.
  const std::string new_bytes = ReportFileBytes(os::AnsiText(LargeReportText()));
  const pid_t child = ::fork();
  if (child < 0) return ::testing::AssertionFailure() << "fork failed";
  // The child must never return into the test: it would run the parent's remaining checks and
  // delete its temporary folder. _exit also skips the exit handlers. It is reached when the
  // replace gives up before the kill, and the parent then reports the normal exit as a failure.
  if (child == 0) {
    ReplaceFileWhole(desktop, kReportFileName, [&new_bytes](const ByteSink& sink) {
      // Half of the 419735 bytes is 209867, which falls inside the line of 200000 'L'.
      sink(std::string_view(new_bytes).substr(0, new_bytes.size() / 2));
      // SIGKILL cannot be caught, so no cleanup of the writer runs and the temporary file stays.
      std::raise(SIGKILL);
      return true;
    });
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return ::testing::AssertionFailure() << "no child";
  if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
    return ::testing::AssertionFailure() << "status " << status;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(WriteReportFileContentTest, AKilledWriteLeavesOnlyAHiddenLeftoverAndTheOldReport) {
  test_files::WriteAll(ReportPath(), "old report\r\n");
  ASSERT_TRUE(KillWriteHalfway(Desktop()));

  QStringList visible;
  QStringList hidden;
  for (const QString& entry : Entries()) (entry.startsWith('.') ? hidden : visible) << entry;
  EXPECT_EQ(visible, QStringList{kReportFileName}) << "nothing that looks like a report";
  EXPECT_EQ(test_files::ReadAll(ReportPath()), "old report\r\n");
  // ASSERT, because front() below needs an entry.
  ASSERT_EQ(hidden.size(), 1) << hidden.join(' ').toStdString();
  EXPECT_TRUE(IsLeftoverName(hidden.front().toStdString(), kReportFileName))
      << hidden.front().toStdString();

  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, PermissionsOfANewAndOfAReplacedReport) {
  // The umask belongs to the whole process, so it is put back before any check can end the test.
  // 0666 less 027 gives 0640.
  const mode_t old_umask = ::umask(027);
  const bool written = static_cast<bool>(
      WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  ::umask(old_umask);
  ASSERT_TRUE(written);
  EXPECT_EQ(Permissions(ReportPath()), 0640u) << "a new file: 0666 less the umask";

  // As when a file is overwritten, a replaced report keeps the permissions its owner gave it.
  ASSERT_EQ(::chmod(QFile::encodeName(ReportPath()).constData(), 0604), 0);
  // Under a common umask of 022 a new file would get 0644, so 0604 can be told from a mode made
  // afresh.
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Permissions(ReportPath()), 0604u);
}

TEST_F(WriteReportFileContentTest, AReportThatIsALinkIsWrittenWhereItLeads) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString target = LinkReportToAnOldOne(elsewhere);
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  // A rename onto the link's own name would have put a plain file in its place and left the target
  // old.
  EXPECT_TRUE(QFileInfo(ReportPath()).isSymLink());
  EXPECT_EQ(test_files::ReadAll(target), ReportFileBytes(os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(test_files::Entries(elsewhere.path()), QStringList{"report.dat"});
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

TEST_F(WriteReportFileContentTest, ALeftoverBesideALinksTargetIsRemovedByTheNextRun) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString target = LinkReportToAnOldOne(elsewhere);
  // The target's neighbours that are not this program's temporary files.
  const QStringList neighbours = {".BRMSKonf.dat.partial", ".report.dat.part-abc123",
                                  "BRMSKonf.dat.part-abc123"};
  // ".report.dat.part-abc123" is named after the link's target. It stays, because temporary files
  // carry the report's name even when they lie beside the target.
  for (const QString& name : neighbours) test_files::WriteAll(elsewhere.filePath(name), "not ours");
  ASSERT_TRUE(KillWriteHalfway(Desktop()));
  const QStringList after_kill = test_files::Entries(elsewhere.path());
  // Three neighbours, the target and the killed write's temporary file make five.
  ASSERT_EQ(after_kill.size(), neighbours.size() + 2) << after_kill.join(' ').toStdString();
  EXPECT_EQ(test_files::ReadAll(target), "old report\r\n");

  // This write gets only the desktop's path, so it must follow the link to find the leftover in
  // the other folder.
  ASSERT_TRUE(WriteReportFileContent(os::NativePath(Desktop()), os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Sorted(test_files::Entries(elsewhere.path())),
            Sorted(QStringList(neighbours) << "report.dat"));
  EXPECT_EQ(test_files::ReadAll(target), ReportFileBytes(os::AnsiText("brimseln\n\n")));
  EXPECT_EQ(Entries(), QStringList{kReportFileName});
}

}  // namespace
}  // namespace quastor::report

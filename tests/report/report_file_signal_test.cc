// A report write ended by SIGTERM (a logout), SIGINT or SIGHUP: the process still dies of the
// signal, no temporary file stays on the desktop, and the old report is kept byte for byte.
#include "report/file_replace.h"
#include "report/report_file.h"
#include "tests/report/file_helpers.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace quastor::report {
namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;
constexpr std::size_t kWrittenBeforeSignal = 32 * kMegabyte;
const char kOldReport[] = "2f0e8bd6c4a1b1a0e3b8f36f1f4c7d52\r\nbrimseln\r\nalter Bericht\r\n";

// A child process as a fresh program has it: the signals' default actions, none blocked.
void DefaultSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::signal(signal_number, SIG_DFL);
    sigaddset(&ending, signal_number);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
}

void BlockEndingSignalsInThisThread() {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

// Writes kWrittenBeforeSignal bytes of a report, tells the parent through `written`, and waits
// for the signal halfway through the file.
void WriteUntilSignalled(const std::string& desktop, int written) {
  const std::string megabyte = ReportFileBytes(os::AnsiText(std::string(kMegabyte, 'x')));
  ReplaceFileWhole(desktop, kReportFileName, [&](const ByteSink& sink) {
    for (std::size_t total = 0; total < kWrittenBeforeSignal; total += megabyte.size()) {
      if (!sink(megabyte)) return false;
    }
    const char ready = 'w';
    if (::write(written, &ready, 1) != 1) return false;
    for (;;) ::pause();
  });
  ::_exit(3);  // the replace gave up: no signal came
}

// The child's wait status; a child still alive after 20 s is killed, so that a signal that
// fails to end it fails the test instead of hanging it.
int WaitForChild(pid_t child) {
  int status = 0;
  for (int waited_ms = 0; waited_ms < 20000; waited_ms += 10) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    ::usleep(10000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return status;
}

class ReportFileSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    test_files::WriteAll(ReportPath(), kOldReport);
  }

  std::string Desktop() const { return test_files::Local8Bit(folder_.path()); }
  QString ReportPath() const { return folder_.filePath(kReportFileName); }

  // The one temporary file beside the report, empty when there is none.
  QString TemporaryFile() const {
    for (const QString& entry : test_files::Entries(folder_.path())) {
      if (IsLeftoverName(entry.toStdString(), kReportFileName)) return folder_.filePath(entry);
    }
    return QString();
  }

  QTemporaryDir folder_;
};

TEST_F(ReportFileSignalTest, TheSignalRemovesTheTemporaryFileAndEndsTheProcess) {
  struct Row {
    int signal_number;
    // The lead's report run has a thread of its own: the signal then arrives on another thread
    // than the one that writes (blocked there, the kernel hands it to the main thread).
    bool write_on_a_worker_thread;
  };
  const Row rows[] = {{SIGTERM, true}, {SIGINT, true}, {SIGHUP, true}, {SIGTERM, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << ::strsignal(row.signal_number)
                                      << (row.write_on_a_worker_thread ? ", worker thread" : ""));
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    const std::string desktop = Desktop();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(written[0]);
      DefaultSignals();
      if (!row.write_on_a_worker_thread) WriteUntilSignalled(desktop, written[1]);
      std::thread worker([&] {
        BlockEndingSignalsInThisThread();
        WriteUntilSignalled(desktop, written[1]);
      });
      worker.join();
      ::_exit(4);
    }
    ::close(written[1]);
    char ready = 0;
    const bool child_wrote = ::read(written[0], &ready, 1) == 1;
    ::close(written[0]);
    if (child_wrote) {
      // The premise: a large temporary file exists when the signal comes.
      EXPECT_GE(QFileInfo(TemporaryFile()).size(), static_cast<qint64>(kWrittenBeforeSignal));
      ::kill(child, row.signal_number);
    }
    const int status = WaitForChild(child);
    ASSERT_TRUE(child_wrote) << "the child ended before it wrote, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal_number)
        << "status " << status;
    EXPECT_EQ(test_files::Entries(folder_.path()), QStringList{kReportFileName});
    EXPECT_EQ(test_files::ReadAll(ReportPath()), kOldReport);
  }
}

TEST_F(ReportFileSignalTest, WithoutAWriteTheSignalsActAsBefore) {
  const std::string desktop = Desktop();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DefaultSignals();
    // Ignored before the first write (as under nohup), it stays ignored after it.
    ::signal(SIGHUP, SIG_IGN);
    if (!WriteReportFileContent(os::NativePath(desktop), os::AnsiText("brimseln\n\n"))) ::_exit(3);
    ::raise(SIGHUP);
    ::raise(SIGTERM);  // no write under way: the default action
    ::_exit(4);
  }
  const int status = WaitForChild(child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(test_files::ReadAll(ReportPath()), ReportFileBytes(os::AnsiText("brimseln\n\n")));
}

}  // namespace
}  // namespace quastor::report

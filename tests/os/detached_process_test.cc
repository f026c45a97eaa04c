// The helper programs of the mail hand-off with real processes: how each end is told, a helper
// still running at the end of the wait left to run on, and one that is to answer ended there
// together with what it started.

#include "os/detached_process_posix.h"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace quastor::os {
namespace {

using std::chrono::milliseconds;

class DetachedProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/quastor-detached-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
  }
  void TearDown() override {
    for (const pid_t pid : left_) kill(pid, SIGKILL);
    std::filesystem::remove_all(folder_);
  }

  // The pids a helper wrote into the file of that name, one a line; empty while it has none.
  std::vector<pid_t> PidsIn(const std::string& name) const {
    std::vector<pid_t> pids;
    std::ifstream file(folder_ / name);
    for (long pid = 0; file >> pid;) pids.push_back(static_cast<pid_t>(pid));
    return pids;
  }

  std::filesystem::path folder_;
  std::vector<pid_t> left_;  // ended by the test, should it fail before
};

// A process that runs: neither gone nor a zombie that no one has reaped yet.
bool IsRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string skip, state;
  if (!(stat >> skip)) return false;
  // The name is in parentheses and may hold blanks: the state follows the last ')'.
  std::string rest((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = rest.rfind(')');
  return close != std::string::npos && rest.substr(close + 2, 1) != "Z";
}

bool EndsWithin(pid_t pid, milliseconds bound) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (IsRunning(pid)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

TEST_F(DetachedProcessTest, EachEndOfAHelperIsToldWithItsExitCodeAndOutput) {
  struct Case {
    std::vector<std::string> argv;
    HelperEnd end;
    int exit_code;
    std::string output;
  };
  const Case cases[] = {
      {{"sh", "-c", "echo antwort"}, HelperEnd::kSucceeded, 0, "antwort\n"},
      {{"sh", "-c", "echo halb; exit 4"}, HelperEnd::kFailed, 4, "halb\n"},
      {{"sh", "-c", "kill -TERM $$"}, HelperEnd::kFailed, -1, ""},
      {{"quastor-no-such-helper"}, HelperEnd::kNotStarted, -1, ""},
  };
  for (const Case& c : cases) {
    for (const Overrun overrun : {Overrun::kLeaveRunning, Overrun::kEnd}) {
      std::string output;
      int exit_code = 99;
      EXPECT_EQ(StartDetached(c.argv, milliseconds(10000), overrun, &output, &exit_code), c.end)
          << c.argv.back();
      EXPECT_EQ(exit_code, c.exit_code) << c.argv.back();
      EXPECT_EQ(output, c.output) << c.argv.back();
    }
  }
}

// A mail program or a file manager the user goes on with outlives the wait, and the program.
TEST_F(DetachedProcessTest, AHelperLeftRunningRunsOnAfterTheWait) {
  const std::string pids = (folder_ / "pids").string();
  EXPECT_EQ(StartDetached({"sh", "-c", "echo $$ >" + pids + "; exec sleep 60"}, milliseconds(500),
                          Overrun::kLeaveRunning),
            HelperEnd::kStillRunning);
  const std::vector<pid_t> helper = PidsIn("pids");
  ASSERT_EQ(helper.size(), 1u);
  left_ = helper;
  EXPECT_TRUE(IsRunning(helper[0]));
  // In a session of its own: no signal of this process's terminal reaches it.
  EXPECT_NE(getsid(helper[0]), getsid(0));
}

// A question that hangs (xdg-mime, dbus-send) is ended at the bound with the processes it
// started: none is left running.
TEST_F(DetachedProcessTest, AHelperThatMustAnswerIsEndedAtTheBoundWithWhatItStarted) {
  const std::string pids = (folder_ / "pids").string();
  std::string output;
  EXPECT_EQ(
      StartDetached(
          {"sh", "-c", "echo $$ >" + pids + "; sleep 60 & echo $! >>" + pids + "; echo teil; wait"},
          milliseconds(500), Overrun::kEnd, &output),
      HelperEnd::kEnded);
  const std::vector<pid_t> started = PidsIn("pids");
  ASSERT_EQ(started.size(), 2u);
  left_ = started;
  EXPECT_EQ(output, "teil\n");
  EXPECT_FALSE(IsRunning(started[0])) << "the helper";
  EXPECT_TRUE(EndsWithin(started[1], milliseconds(5000))) << "the helper's child";
}

}  // namespace
}  // namespace quastor::os

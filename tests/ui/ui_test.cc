// The class library's logic that every back end shares, on a platform that records what it is
// asked to do: the order of the application's events and its quit, the close and destroy of a
// dialog, the centring, the owner rule of the message box, the texts of a box.
#include "os/encoded_text.h"
#include "os/text.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"
#include "ui/platform.h"

#include <gtest/gtest.h>

#include <clocale>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui = quastor::ui;

namespace {

// The fake form's one control, a text box; the number is the login form's user box.
constexpr int kTextBoxItem = 107;

// What the platform was asked to do, in order.
std::vector<std::string> journal;

// Reads its text through a pointer on every call, so a test can change WindowState::item_text
// after the control is attached and the next read sees it. The pointed-to string must outlive the
// control.
class FakeControl : public ui::ControlWindow {
 public:
  explicit FakeControl(std::wstring* text) : text_(text) {}
  void SetName(const std::string&) override {}
  void SetFont(const ui::WFont&) override {}
  void Enable(bool) override {}
  bool IsEnabled() const override { return true; }
  void SetFocus() override {}
  void FitToText() override {}
  std::wstring WideText() const override { return *text_; }
  // Counts wchar_t units, including any NUL inside the text and what follows it.
  std::size_t TextLength() const override { return text_->size(); }
  void SetText(const std::string&) override {}
  void SetPasswordChar(char) override {}
  void Deselect() override {}
  void MakeDefault() override {}
  void SetPushedLook(bool) override {}

 private:
  std::wstring* text_;
};

// What a fake window reports and what was done to it. It belongs to FakePlatform and not to the
// dialog, so a test can set it before Create and still read it once the window is gone.
struct WindowState {
  ui::Rect frame{0, 0, 300, 200};
  bool minimized = false;
  bool visible = true;
  bool enabled = true;
  // Stays empty until Move is called, which tells "not moved" from "moved to 0, 0".
  std::optional<std::pair<int, int>> moved_to;
  std::wstring item_text;
};

// A window that reads its state from the platform's WindowState and puts its close call on the
// platform's queue. It owns neither, so the platform must outlive it.
class FakeDialog : public ui::DialogWindow {
 public:
  FakeDialog(WindowState* state, std::function<void()> close,
             std::deque<std::function<void()>>* queue)
      : state_(state), close_(std::move(close)), queue_(queue) {}
  // Journalled in the destructor, so the entry marks the moment the window object really goes,
  // relative to the hide and the destroy event.
  ~FakeDialog() override { journal.push_back("window destroyed"); }
  // Any item other than the text box yields null, which is how a failed attach is tested. The
  // notification callback is dropped, so this control never reports anything.
  std::unique_ptr<ui::ControlWindow> AttachItem(
      int item_id, std::function<void(ui::ControlNotification)>) override {
    if (item_id != kTextBoxItem) return nullptr;
    return std::make_unique<FakeControl>(&state_->item_text);
  }
  ui::Rect FrameRect() const override { return state_->frame; }
  bool IsMinimizedOrMaximized() const override { return state_->minimized; }
  // Only records the target; the frame stays as the test set it.
  void Move(int left, int top) override { state_->moved_to = {left, top}; }
  void Show() override {}
  void Hide() override { journal.push_back("hidden"); }
  bool IsVisible() const override { return state_->visible; }
  bool IsEnabled() const override { return state_->enabled; }
  // Queues a copy of close_, so nothing happens until the loop runs it. The copy also stays valid
  // when the call destroys this dialog and its close_ with it.
  void PostCloseMessage() override { queue_->push_back(close_); }
  bool SetTabOrder(std::span<ui::ControlWindow* const>) override { return true; }
  void SetFont(const ui::WFont&) override {}
  void SetName(const std::string&) override {}
  void SetIcon(int) override {}
  // An arbitrary value that is not zero, so that a test can recognise it when it comes back
  // through the dialog.
  std::uintptr_t NativeHandle() const override { return 0x1234; }

 private:
  WindowState* state_;
  std::function<void()> close_;
  std::deque<std::function<void()>>* queue_;
};

class FakeFocus : public ui::SavedFocus {
 public:
  void Restore() override { journal.push_back("focus restored"); }
};

// A message loop over a queue of posted calls: it ends when EndMessageLoop is called or the
// queue runs dry.
class FakePlatform : public ui::Platform {
 public:
  // One state for all dialogs of this platform: a second dialog sees whatever the first one left,
  // unless the test resets it.
  WindowState window;
  std::optional<ui::Rect> work_area = ui::Rect{0, 0, 1000, 800};
  std::deque<std::function<void()>> queue;

  // Knows a single form name; for any other it returns false without calling created. On success
  // created receives the window before this returns.
  bool CreateDialogWindow(std::string_view name,
                          std::function<void(std::unique_ptr<ui::DialogWindow>)> created,
                          std::function<void()> close) override {
    if (name != "ID_Form1") return false;
    created(std::make_unique<FakeDialog>(&window, std::move(close), &queue));
    return true;
  }
  std::optional<ui::Rect> WorkArea() const override { return work_area; }
  int RunMessageLoop() override {
    std::optional<int> ended;
    // end_ points at a local variable for as long as the loop runs. It is cleared before the
    // return, so a later EndMessageLoop writes its journal entry and touches nothing else.
    end_ = &ended;
    while (!ended && !queue.empty()) {
      // Taken off the queue before it runs, because the call may itself post to the queue.
      auto call = std::move(queue.front());
      queue.pop_front();
      call();
    }
    end_ = nullptr;
    // A queue that ran dry without EndMessageLoop gives 0.
    return ended.value_or(0);
  }
  void EndMessageLoop(int exit_code) override {
    journal.push_back("loop ended " + std::to_string(exit_code));
    if (end_ != nullptr) *end_ = exit_code;
  }
  int ShowMessageBox(ui::DialogWindow* owner, unsigned, const std::string&, const std::string& text,
                     const std::string& details) override {
    // Gives "owned box: x" for a box with an owner and no details; details follow in braces only
    // when there are any.
    journal.push_back(std::string(owner != nullptr ? "owned" : "unowned") + " box: " + text +
                      (details.empty() ? "" : " {" + details + "}"));
    return box_result;
  }
  bool ShowMessageBoxOffering(ui::DialogWindow* owner, unsigned, const std::string&,
                              const std::string& text, const std::string& extra) override {
    journal.push_back(std::string(owner != nullptr ? "owned" : "unowned") + " box: " + text + " [" +
                      extra + "]");
    return extra_pressed;
  }
  std::unique_ptr<ui::SavedFocus> SaveActiveWindowAndFocus() override {
    journal.push_back("focus saved");
    return std::make_unique<FakeFocus>();
  }
  void BeginBusyCursor() override {}
  void EndBusyCursor() override {}
  // Spins without running queued calls, so finished must become true by itself or through another
  // thread.
  void WaitUntil(const std::function<bool()>& finished) override {
    while (!finished()) {
    }
  }

  int box_result = 1;
  bool extra_pressed = false;

 private:
  std::optional<int>* end_ = nullptr;
};

class UiTest : public ::testing::Test {
 protected:
  // The journal is global and would otherwise carry entries over from the test before.
  void SetUp() override { journal.clear(); }

  FakePlatform platform_;
  // Declared after platform_ and so destroyed first: the platform is taken out of use while it
  // still exists.
  ui::PlatformScope in_use_{&platform_};
};

TEST(EventTest, LastAddedFirstAndStopsAtTrue) {
  ui::Event<int&> event;
  std::vector<std::string> called;
  event.Add([&](int&) {
    called.push_back("first");
    return false;
  });
  const auto middle = event.Add([&](int&) {
    called.push_back("middle");
    return true;
  });
  event.Add([&](int& n) {
    called.push_back("last");
    ++n;
    return false;
  });
  int n = 0;
  // "last" returns false and lets the event go on, "middle" returns true and ends it, so "first"
  // is not reached. The argument is passed by reference, hence n goes from 0 to 1.
  EXPECT_TRUE(event.Raise(n));
  EXPECT_EQ(called, (std::vector<std::string>{"last", "middle"}));
  EXPECT_EQ(n, 1);

  called.clear();
  // With the stopping handler gone, both remaining handlers run and, as neither returns true,
  // Raise gives false.
  event.Remove(middle);
  EXPECT_FALSE(event.Raise(n));
  EXPECT_EQ(called, (std::vector<std::string>{"last", "first"}));
}

TEST_F(UiTest, StartRunEndAndTheExitCode) {
  struct Row {
    const char* name;
    bool stop_at_start;
    std::vector<std::string> expected;
    int exit_code;
  } rows[] = {
      {"runs", false, {"start", "run", "loop ended 7", "end"}, 7},
      // A stopped start skips the run, never the end.
      {"stopped", true, {"start", "end"}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.clear();
    ui::WApplication application;
    application.AddHandler(ui::ApplicationEvent::kStart, [&](ui::ApplicationEventData& data) {
      journal.push_back("start");
      if (row.stop_at_start) {
        data.stop = true;
        data.exit_code = -1;
      } else {
        // Only queued here; it runs inside the MessageLoop call of the run handler, which puts
        // "loop ended 7" between "run" and "end".
        platform_.queue.push_back([&] { application.Quit(7); });
      }
      return true;
    });
    application.AddHandler(ui::ApplicationEvent::kRun, [&](ui::ApplicationEventData& data) {
      journal.push_back("run");
      // The loop's code travels through the event data to the result of RunEvents.
      data.exit_code = application.MessageLoop();
      return true;
    });
    application.AddHandler(ui::ApplicationEvent::kEnd, [&](ui::ApplicationEventData&) {
      journal.push_back("end");
      return true;
    });
    EXPECT_EQ(application.RunEvents(), row.exit_code);
    EXPECT_EQ(journal, row.expected);
    // The application stays current after its events have run, until it is destroyed at the end of
    // the pass; the check after the loop sees null.
    EXPECT_EQ(ui::WApplication::Current(), &application);
  }
  EXPECT_EQ(ui::WApplication::Current(), nullptr);
}

// A quit during the start (before any loop runs) still ends the loop that follows, at once and
// with its code; it never ends a loop by calling the platform before there is one.
TEST_F(UiTest, QuitBeforeTheLoopEndsItAtOnce) {
  ui::WApplication application;
  application.Quit(3);
  // Must stay in the queue. A loop that started would journal "a message ran", and a call to the
  // platform's EndMessageLoop would journal "loop ended 3"; the empty journal rules out both.
  platform_.queue.push_back([] { journal.push_back("a message ran"); });
  EXPECT_EQ(application.MessageLoop(), 3);
  EXPECT_TRUE(journal.empty());
}

TEST_F(UiTest, CloseMessageIsPostedAndUnhandledDestroysTheWindow) {
  ui::WModelessDialog dialog;
  // Records whether the window still exists when the event is raised, since handlers may need its
  // controls for the last time.
  dialog.DestroyEvent.Add([&] {
    journal.push_back(dialog.HasWindow() ? "destroy event, window still there" : "too late");
    return false;
  });
  EXPECT_FALSE(dialog.RequestClose());  // no window yet
  EXPECT_FALSE(dialog.Create("ID_NoSuch"));
  ASSERT_TRUE(dialog.Create("ID_Form1"));
  EXPECT_TRUE(dialog.RequestClose());
  EXPECT_TRUE(dialog.HasWindow());  // only posted
  // Runs the posted close. No CloseEvent handler is there to take it, so the dialog is hidden,
  // raises its destroy event and then loses its window.
  platform_.RunMessageLoop();
  EXPECT_FALSE(dialog.HasWindow());
  EXPECT_EQ(journal, (std::vector<std::string>{"hidden", "destroy event, window still there",
                                               "window destroyed"}));
  // The window is already gone, so there is nothing left to destroy.
  EXPECT_FALSE(dialog.DestroyWindow());
}

TEST_F(UiTest, HandledCloseLeavesTheWindow) {
  ui::WModelessDialog dialog;
  // Returning true marks the close as handled, which keeps the window from being destroyed.
  dialog.CloseEvent.Add([] { return true; });
  ASSERT_TRUE(dialog.Create("ID_Form1"));
  dialog.RequestClose();
  platform_.RunMessageLoop();
  EXPECT_TRUE(dialog.HasWindow());
}

TEST_F(UiTest, CentresOnTheWorkAreaInsideIt) {
  // Rectangles are left, top, width, height. Row one: (1001 - 300) / 2 = 350 and (801 - 200) / 2 =
  // 300, whatever the old position 5, 5. Row two adds the area's origin: 100 + 350 = 450 and 40 +
  // 300 = 340. Row three would give -50 on both axes and is held at 0.
  struct Row {
    const char* name;
    ui::Rect area;
    ui::Rect frame;
    bool minimized;
    std::optional<std::pair<int, int>> expected;
  } rows[] = {
      {"centred, halves truncated", {0, 0, 1001, 801}, {5, 5, 300, 200}, false, {{350, 300}}},
      {"offset work area", {100, 40, 1000, 800}, {0, 0, 300, 200}, false, {{450, 340}}},
      {"larger than the area: left and top edge 0",
       {0, 0, 200, 100},
       {0, 0, 300, 200},
       false,
       {{0, 0}}},
      {"minimised: not moved", {0, 0, 1000, 800}, {0, 0, 300, 200}, true, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform_.work_area = row.area;
    // Clears moved_to from the row before; without this the minimised row would see an old
    // position. It must come before the frame and the flag are set.
    platform_.window = WindowState{};
    platform_.window.frame = row.frame;
    platform_.window.minimized = row.minimized;
    ui::WModelessDialog dialog;
    ASSERT_TRUE(dialog.Create("ID_Form1"));
    dialog.CentreOnWorkArea();
    EXPECT_EQ(platform_.window.moved_to, row.expected);
  }
}

// The owner is the form only when it has a visible, enabled window; the focus is restored
// after the box in every case, and the result is clamped to the button codes.
TEST_F(UiTest, MessageBoxOwnerRuleAndFocusRestored) {
  // Each of the first four rows breaks one condition of the owner rule; only the last meets them
  // all.
  struct Row {
    const char* name;
    bool give_owner, create_window, visible, enabled;
    const char* expected_box;
  } rows[] = {
      {"no owner given", false, true, true, true, "unowned box: x"},
      {"owner without a window", true, false, true, true, "unowned box: x"},
      {"owner hidden", true, true, false, true, "unowned box: x"},
      {"owner disabled", true, true, true, false, "unowned box: x"},
      {"visible and enabled", true, true, true, true, "owned box: x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    journal.clear();
    platform_.window.visible = row.visible;
    platform_.window.enabled = row.enabled;
    ui::WModelessDialog form;
    if (row.create_window) {
      ASSERT_TRUE(form.Create("ID_Form1"));
    }
    ui::WMessageBox(row.give_owner ? &form : nullptr, ui::kMbOk | ui::kMbIconStop, "c", "x");
    const std::vector<std::string> expected{"focus saved", row.expected_box, "focus restored"};
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 3), expected);
  }
  // The fake now answers with 0, which is below the button codes; the caller gets 10 instead.
  platform_.box_result = 0;
  EXPECT_EQ(ui::WMessageBox(nullptr, ui::kMbOk, "c", "x"), 10);
}

// The box with one button more: the same owner rule and focus restoring; the back end's answer
// is what the program gets; a test's replaced plain operation receives it as a plain box whose
// extra button was not pressed, and a replaced offering operation takes precedence over that;
// a replacement ends with its scope, which puts back the one before it.
TEST_F(UiTest, OfferingBoxOwnerRuleAnswerAndReplacements) {
  ui::WModelessDialog form;
  ASSERT_TRUE(form.Create("ID_Form1"));
  // The value of FakeDialog::NativeHandle, passed through unchanged.
  EXPECT_EQ(form.NativeWindowHandle(), 0x1234u);
  for (const bool pressed : {false, true}) {
    journal.clear();
    platform_.extra_pressed = pressed;
    EXPECT_EQ(ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "x", "&E"), pressed);
    const std::vector<std::string> expected{"focus saved", "owned box: x [&E]", "focus restored"};
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 3), expected);
  }
  // The form stays hidden from here to the end of the test, which is why the last box is unowned
  // as well.
  platform_.window.visible = false;
  journal.clear();
  ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "x", "&E");
  EXPECT_EQ(journal.at(1), "unowned box: x [&E]");

  std::vector<std::string> plain;
  {
    const ui::MessageOperationScope plain_recorder(
        [&](const ui::WModelessDialog*, unsigned, const std::string& caption,
            const std::string& text, const std::string&) {
          plain.push_back(caption + ": " + text);
          return ui::kIdOk;
        });
    // The recorder's kIdOk does not count as the extra button, so the answer is false.
    EXPECT_FALSE(ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "x", "&E"));
    EXPECT_EQ(plain, std::vector<std::string>{"c: x"});
    std::vector<std::string> offered;
    // Counts calls of the inner plain replacement; it must stay 0 while an offering replacement is
    // in force.
    int inner_plain = 0;
    {
      const ui::MessageOperationScope inner_recorder(
          [&](const ui::WModelessDialog*, unsigned, const std::string&, const std::string&,
              const std::string&) { return ++inner_plain, ui::kIdOk; });
      const ui::OfferingMessageOperationScope offering_recorder(
          [&](const ui::WModelessDialog*, unsigned, const std::string&, const std::string& text,
              const std::string& extra) {
            offered.push_back(text + " [" + extra + "]");
            return true;
          });
      EXPECT_TRUE(ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "y", "&E"));
      EXPECT_EQ(offered, std::vector<std::string>{"y [&E]"});
      EXPECT_EQ(inner_plain, 0);
      // The outer recorder has not seen "y" either: an inner scope replaces the outer one and does
      // not pass the box on.
      EXPECT_EQ(plain.size(), 1u);
    }
    // The inner scopes have ended: the outer recorder gets the box again.
    EXPECT_FALSE(ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "z", "&E"));
    EXPECT_EQ(plain, (std::vector<std::string>{"c: x", "c: z"}));
  }
  // All scopes have ended: the back end shows the box again.
  journal.clear();
  platform_.extra_pressed = true;
  EXPECT_TRUE(ui::WMessageBoxOffering(&form, ui::kMbOk, "c", "w", "&E"));
  // The entry shows that the box reached FakePlatform and not a recorder left behind.
  EXPECT_EQ(journal.at(1), "unowned box: w [&E]");
}

// A nested scope puts back the platform that was in use before it, not none.
TEST_F(UiTest, PlatformScopesNest) {
  {
    // Declared before its scope, so the scope ends first and never leaves a destroyed platform in
    // use.
    FakePlatform inner;
    const ui::PlatformScope inner_in_use(&inner);
    EXPECT_EQ(ui::CurrentPlatform(), &inner);
  }
  EXPECT_EQ(ui::CurrentPlatform(), &platform_);
}

TEST_F(UiTest, TextBoxTextInTheLocaleUpToTheFirstNul) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  // The code page is decided from the locale, so this has to follow setlocale; the expected bytes
  // below are UTF-8.
  quastor::os::DecideCodePage();
  ui::WModelessDialog form;
  ASSERT_TRUE(form.Create("ID_Form1"));
  ui::WTextBox box;
  EXPECT_EQ(box.Text(), quastor::os::AnsiText());  // not attached: empty, never a failure
  // FakeDialog returns no control for 999, so the attach fails and the box can still be attached
  // properly afterwards.
  EXPECT_FALSE(box.Attach(form, 999));
  ASSERT_TRUE(box.Attach(form, kTextBoxItem));
  // The strings with a NUL need their length spelt out, or the constructor would stop at it: 7
  // letters, the NUL and 4 more make 12. A lone surrogate, 0xD800, cannot be converted and gives
  // no text at all, unlike the empty text of a leading NUL.
  struct Row {
    std::wstring typed;
    std::optional<std::string> expected;
  } rows[] = {
      {L" dba ", " dba "},
      {L"p\u00E4ss", "p\xC3\xA4ss"},
      {std::wstring(L"richtig\0rest", 12), "richtig"},
      {std::wstring(L"\0rest", 5), ""},
      {std::wstring(1, static_cast<wchar_t>(0xD800)), std::nullopt},  // no character at all
  };
  for (const Row& row : rows) {
    // The box was attached once, before the loop; it sees each new text because FakeControl reads
    // through its pointer.
    platform_.window.item_text = row.typed;
    const std::optional<quastor::os::AnsiText> text = box.Text();
    EXPECT_EQ(text ? std::optional(text->bytes()) : std::nullopt, row.expected) << row.typed.size();
  }
  // Later tests in this process must not inherit the UTF-8 locale, nor the code page decided from
  // it.
  std::setlocale(LC_ALL, "C");
  quastor::os::DecideCodePage();
}

TEST(DialogTemplateTest, FoundByNameWithoutRegardToCase) {
  // Static, because a constexpr array may hold only addresses of objects with static storage.
  static constexpr ui::DialogTemplate kOne{"ID_FORM1", "", 0, 0, 1, 1, "", 8, {}};
  static constexpr const ui::DialogTemplate* kTemplates[] = {&kOne};
  EXPECT_EQ(ui::FindDialogTemplate(kTemplates, "ID_Form1"), &kOne);
  EXPECT_EQ(ui::FindDialogTemplate(kTemplates, "id_form1"), &kOne);
  // The whole name has to match: neither a shorter name that is a prefix of the template's nor a
  // longer one that begins with it is accepted.
  EXPECT_EQ(ui::FindDialogTemplate(kTemplates, "ID_Form"), nullptr);
  EXPECT_EQ(ui::FindDialogTemplate(kTemplates, "ID_Form12"), nullptr);
}

}  // namespace

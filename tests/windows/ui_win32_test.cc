// The class library's Win32 back end under Wine, with the program's own resources: the form
// that CreateDialogParamA makes from "ID_Form1" is the template table's, the create handlers
// run inside WM_INITDIALOG before the window is shown (and may close it there), the dialog
// keyboard handling of the message loop, the quit while a message box is open, and the end of
// the session.
#include "app/application.h"
#include "app/form1_template.h"
#include "os/encoded_text_win32.h"
#include "report/file_replace.h"
#include "report/report_file.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"
#include "ui/win32/win32_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

// windows.h names a function so; here it is the form's event.
#undef CreateEvent

namespace ui = quastor::ui;
namespace app = quastor::app;
namespace win32 = quastor::ui::win32;

namespace {

HWND HwndOf(const ui::WModelessDialog& dialog) {
  return reinterpret_cast<HWND>(dialog.NativeWindowHandle());
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  std::wstring lower(name);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  return lower;
}

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The item's rectangle in the dialog's client coordinates.
RECT ClientRectOf(HWND dialog, HWND item) {
  RECT r{};
  GetWindowRect(item, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A bound for a loop that would otherwise wait for ever when the code under test is wrong.
void CALLBACK GiveUp(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(99); }

class UiWin32Test : public ::testing::Test {
 protected:
  UiWin32Test() : platform_(GetModuleHandleW(nullptr)) {}

  win32::Win32Platform platform_;
  ui::PlatformScope in_use_{&platform_};
};

TEST_F(UiWin32Test, TheFormFromTheResourceIsTheTemplateTable) {
  const ui::DialogTemplate& table = app::kForm1Template;
  ui::WModelessDialog form;
  bool visible_in_create = true;
  form.CreateEvent.Add([&] {
    visible_in_create = IsWindowVisible(HwndOf(form)) != FALSE;
    return false;
  });
  ASSERT_TRUE(form.Create("ID_Form1"));
  const HWND dialog = HwndOf(form);
  // Inside the system's creation: the form is shown only by its own create handler.
  EXPECT_FALSE(visible_in_create);

  EXPECT_EQ(WindowText(dialog), L"Quastor");
  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);
  RECT client{};
  GetClientRect(dialog, &client);
  RECT expected_client{0, 0, table.cx, table.cy};
  MapDialogRect(dialog, &expected_client);
  EXPECT_EQ(client.right, expected_client.right);
  EXPECT_EQ(client.bottom, expected_client.bottom);

  const wchar_t* const kClasses[] = {L"button", L"static", L"edit", L"button"};
  for (const ui::DialogItem& item : table.items) {
    SCOPED_TRACE(item.id);
    const HWND control = GetDlgItem(dialog, item.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ClassName(control), kClasses[static_cast<int>(item.kind)]);
    // The umlauts of the header went through the resource compiler whole.
    EXPECT_EQ(WindowText(control),
              quastor::os::Utf8ToWideForShowing(quastor::os::Utf8Text(item.text)));
    // Position and size each converted from dialog units, as the dialog manager does.
    RECT expected{item.x, item.y, item.cx, item.cy};
    MapDialogRect(dialog, &expected);
    const RECT actual = ClientRectOf(dialog, control);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right - actual.left, expected.right);
    EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
    const LONG item_style = GetWindowLongW(control, GWL_STYLE);
    EXPECT_EQ((item_style & WS_TABSTOP) != 0, (item.style & ui::kTabStop) != 0);
    EXPECT_EQ((item_style & WS_GROUP) != 0, (item.style & ui::kGroup) != 0);
    EXPECT_EQ((item_style & WS_DISABLED) != 0, (item.style & ui::kDisabled) != 0);
    EXPECT_EQ((GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0,
              (item.style & ui::kBorder) != 0);
  }
}

// A modal box's loop can process the close that the create handler has just posted (no data
// source and no desktop folder: two boxes, two close requests): the window is destroyed inside
// WM_INITDIALOG, and the form still counts as made, so that the program ends with 0, not -1.
TEST_F(UiWin32Test, AFormClosedInsideItsCreationCountsAsMade) {
  ui::WModelessDialog form;
  int destroyed = 0;
  form.DestroyEvent.Add([&] { return ++destroyed, false; });
  form.CreateEvent.Add([&] {
    form.RequestClose();
    MSG message;
    while (form.HasWindow() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    }
    return false;
  });
  EXPECT_TRUE(form.Create("ID_Form1"));
  EXPECT_FALSE(form.HasWindow());
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(form.RequestClose());
}

// Keys reach the form through the loop's dialog keyboard handling: Esc does nothing, Enter
// presses the enabled default button; the password box masks with '*' and reports a change
// when the program empties it.
TEST_F(UiWin32Test, TheLoopGivesTheFormItsDialogKeys) {
  ui::WModelessDialog form;
  ASSERT_TRUE(form.Create("ID_Form1"));
  ui::WTextBox user;
  ui::WTextBox password;
  ui::WCommandButton start;
  ASSERT_TRUE(user.Attach(form, app::kIdUserBox));
  ASSERT_TRUE(password.Attach(form, app::kIdPasswordBox));
  ASSERT_TRUE(start.Attach(form, app::kIdStartButton));
  password.SetPasswordChar('*');
  start.MakeDefault();
  form.Show();

  const HWND password_box = GetDlgItem(HwndOf(form), app::kIdPasswordBox);
  EXPECT_EQ(SendMessageW(password_box, EM_GETPASSWORDCHAR, 0, 0), '*');
  int changes = 0;
  password.ChangeEvent.Add([&] { return ++changes, false; });
  password.SetText("geheim");
  password.SetText("");
  EXPECT_EQ(changes, 2);
  user.SetText("Müller");
  EXPECT_EQ(user.TextLength(), 6u);
  EXPECT_EQ(user.Text(), quastor::os::AnsiText("M\xFCller"));  // Wine's ANSI code page here is 1252

  int clicks = 0;
  start.ClickEvent.Add([&] {
    ++clicks;
    platform_.EndMessageLoop(5);
    return false;
  });
  start.Enable(true);
  const HWND user_box = GetDlgItem(HwndOf(form), app::kIdUserBox);
  user.SetFocus();
  PostMessageW(user_box, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(user_box, WM_KEYDOWN, VK_RETURN, 0);
  const UINT_PTR bound = SetTimer(nullptr, 0, 20000, GiveUp);
  EXPECT_EQ(platform_.RunMessageLoop(), 5);
  KillTimer(nullptr, bound);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form.HasWindow());
}

// The quit asked for while a message box is open ends the main loop once the box has been
// closed, and does not close the box.
struct QuitDuringBox {
  static inline win32::Win32Platform* platform = nullptr;
  static inline bool box_open_after_quit = false;

  static HWND Box() { return FindWindowW(L"#32770", L"Box"); }
  static void CALLBACK ShowBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    SetTimer(nullptr, 0, 100, Quit);
    platform->ShowMessageBox(nullptr, MB_OK, "Box", "Text", "");
  }
  static void CALLBACK Quit(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    platform->EndMessageLoop(7);
    SetTimer(nullptr, 0, 300, CloseBox);
  }
  static void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    box_open_after_quit = Box() != nullptr;
    if (HWND box = Box()) PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
};

TEST_F(UiWin32Test, AQuitDuringAMessageBoxEndsOnlyTheMainLoop) {
  QuitDuringBox::platform = &platform_;
  SetTimer(nullptr, 0, 10, QuitDuringBox::ShowBox);
  const UINT_PTR bound = SetTimer(nullptr, 0, 20000, GiveUp);
  EXPECT_EQ(platform_.RunMessageLoop(), 7);
  KillTimer(nullptr, bound);
  EXPECT_TRUE(QuitDuringBox::box_open_after_quit);
}

// The box belongs to the form while the form is visible, and to no window while it is hidden;
// the task dialog that folds the details takes the same owner as the plain box.
struct OwnerOfBox {
  static inline std::optional<HWND> owner;

  static void CALLBACK CloseBox(HWND, UINT, UINT_PTR id, DWORD) {
    const HWND box = FindWindowW(nullptr, L"Box");
    if (box == nullptr) return;  // not shown yet: the timer comes again
    KillTimer(nullptr, id);
    owner = GetWindow(box, GW_OWNER);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
};

TEST_F(UiWin32Test, TheBoxIsOwnedByTheVisibleFormOnly) {
  ui::WModelessDialog form;
  ASSERT_TRUE(form.Create("ID_Form1"));
  const struct {
    bool shown;
    const char* details;
  } rows[] = {{true, ""}, {true, "Einzelheiten"}, {false, ""}, {false, "Einzelheiten"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.shown ? "shown" : "hidden") + ", details: " + row.details);
    ShowWindow(HwndOf(form), row.shown ? SW_SHOW : SW_HIDE);
    OwnerOfBox::owner.reset();
    const UINT_PTR closer = SetTimer(nullptr, 0, 50, OwnerOfBox::CloseBox);
    ui::WMessageBox(&form, ui::kMbOk, "Box", "Text", row.details);
    KillTimer(nullptr, closer);
    ASSERT_TRUE(OwnerOfBox::owner.has_value());
    EXPECT_EQ(*OwnerOfBox::owner, row.shown ? HwndOf(form) : nullptr);
  }
}

// Another program may refuse the end of the session: the form does not, and a session that
// goes on (WM_ENDSESSION with FALSE) changes nothing.
TEST_F(UiWin32Test, TheFormLetsTheSessionEnd) {
  ui::WApplication application;
  bool session_end_raised = false;
  application.AddHandler(ui::ApplicationEvent::kSessionEnd, [&](ui::ApplicationEventData&) {
    session_end_raised = true;
    return true;
  });
  ui::WModelessDialog form;
  ASSERT_TRUE(form.Create("ID_Form1"));
  EXPECT_EQ(SendMessageW(HwndOf(form), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  SendMessageW(HwndOf(form), WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(session_end_raised);
  EXPECT_TRUE(IsWindow(HwndOf(form)));
}

namespace fs = std::filesystem;

constexpr char kOldReport[] = "alter Bericht\r\n";

// A desktop with an old report. The death test's child runs the test from its start and finds
// the parent's desktop again through the environment.
std::string SessionTestDesktop() {
  constexpr char kVariable[] = "QUASTOR_TEST_SESSION_DESKTOP";
  char inherited[MAX_PATH] = {};
  if (GetEnvironmentVariableA(kVariable, inherited, MAX_PATH) > 0) return inherited;
  char temp[MAX_PATH] = {};
  if (GetTempPathA(MAX_PATH, temp) == 0) return std::string();
  const std::string desktop =
      std::string(temp) + "quastor-session-" + std::to_string(GetCurrentProcessId());
  fs::remove_all(desktop);
  fs::create_directory(desktop);
  std::ofstream(desktop + "\\" + quastor::report::kReportFileName, std::ios::binary) << kOldReport;
  SetEnvironmentVariableA(kVariable, desktop.c_str());
  return desktop;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The program as it is while its report run writes on a thread of its own: the application
// object with its handlers, the form, a large report half written. Then the session ends.
[[noreturn]] void EndTheSessionDuringAWrite(const std::string& desktop) {
  quastor::app::ApplicationClass application;
  const HANDLE written = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread writer([&] {
    const std::string megabyte(1 << 20, 'x');
    using quastor::report::ByteSink;
    quastor::report::ReplaceFileWhole(desktop, quastor::report::kReportFileName,
                                      [&](const ByteSink& sink) {
                                        for (int i = 0; i < 16; ++i) {
                                          if (!sink(megabyte)) return false;
                                        }
                                        SetEvent(written);
                                        Sleep(INFINITE);
                                        return false;
                                      });
  });
  writer.detach();
  if (WaitForSingleObject(written, 30000) != WAIT_OBJECT_0) std::_Exit(3);
  ui::WModelessDialog form;
  if (!form.Create("ID_Form1")) std::_Exit(4);
  SendMessageW(HwndOf(form), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  SendMessageW(HwndOf(form), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  std::_Exit(5);  // the program outlived its session
}

TEST_F(UiWin32Test, TheEndOfTheSessionRemovesTheReportBeingWrittenAndEndsTheProgram) {
  const std::string desktop = SessionTestDesktop();
  ASSERT_FALSE(desktop.empty());
  EXPECT_EXIT(EndTheSessionDuringAWrite(desktop), testing::ExitedWithCode(0), "");
  // The system deletes the file as the process's last handle of it closes.
  for (int waited_ms = 0; waited_ms < 5000 && Entries(desktop).size() > 1; waited_ms += 50) {
    Sleep(50);
  }
  EXPECT_EQ(Entries(desktop), std::set<std::string>{quastor::report::kReportFileName});
  std::ifstream in(desktop + "\\" + quastor::report::kReportFileName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kOldReport);
  in.close();
  fs::remove_all(desktop);
}

}  // namespace

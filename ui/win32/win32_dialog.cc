#include "win32_dialog.h"

#include "os/encoded_text_win32.h"

#include "ui/application.h"

#include <algorithm>

namespace quastor::ui::win32 {
namespace {

// One dialog item, taken over by its W object.
class Win32Control : public ControlWindow {
 public:
  Win32Control(std::shared_ptr<DialogResources> resources, int item_id, HWND item)
      : resources_(std::move(resources)), item_id_(item_id), item_(item) {}
  // Lets go of the item: its window goes with the dialog's.
  ~Win32Control() override { resources_->notify.erase(item_id_); }

  HWND hwnd() const { return Alive() ? item_ : nullptr; }

  void SetName(const std::string&) override {}
  void SetFont(const WFont& font) override {
    if (Alive())
      SendMessageW(item_, WM_SETFONT, reinterpret_cast<WPARAM>(resources_->MakeFont(font)), TRUE);
  }
  void Enable(bool enabled) override {
    if (Alive()) EnableWindow(item_, enabled ? TRUE : FALSE);
  }
  bool IsEnabled() const override { return Alive() && IsWindowEnabled(item_); }
  void SetFocus() override {
    // The dialog's own way, which also keeps its default button right.
    if (Alive())
      SendMessageW(resources_->dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item_), TRUE);
  }

  void FitToText() override {
    if (!Alive()) return;
    const std::wstring text = WideText();
    HDC dc = GetDC(item_);
    if (dc == nullptr) return;
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(item_, WM_GETFONT, 0, 0)));
    SIZE extent{};
    const BOOL measured =
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, previous);
    ReleaseDC(item_, dc);
    if (measured) {
      SetWindowPos(item_, nullptr, 0, 0, extent.cx, extent.cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  std::wstring WideText() const override {
    if (!Alive()) return std::wstring();
    const int length = GetWindowTextLengthW(item_);
    if (length <= 0) return std::wstring();
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(item_, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(copied, 0)));
    return text;
  }
  std::size_t TextLength() const override {
    return Alive() ? static_cast<std::size_t>(std::max(GetWindowTextLengthW(item_), 0)) : 0;
  }
  void SetText(const std::string& utf8) override {
    if (Alive()) SetWindowTextW(item_, os::Utf8ToWideForShowing(os::Utf8Text(utf8)).c_str());
  }
  void SetPasswordChar(char character) override {
    if (!Alive()) return;
    SendMessageW(item_, EM_SETPASSWORDCHAR,
                 static_cast<WPARAM>(static_cast<unsigned char>(character)), 0);
    InvalidateRect(item_, nullptr, TRUE);
  }
  void Deselect() override {
    if (Alive()) SendMessageW(item_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  }

  void MakeDefault() override {
    if (!Alive()) return;
    SendMessageW(resources_->dialog, DM_SETDEFID, static_cast<WPARAM>(item_id_), 0);
    SendMessageW(item_, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  void SetPushedLook(bool pushed) override {
    if (Alive()) SendMessageW(item_, BM_SETSTATE, pushed ? TRUE : FALSE, 0);
  }

 private:
  bool Alive() const { return resources_->dialog != nullptr; }

  std::shared_ptr<DialogResources> resources_;
  int item_id_;
  HWND item_;
};

// The tab order of a dialog is the Z order of its items.
constexpr UINT kTabOrderFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                                SWP_NOCOPYBITS | SWP_FRAMECHANGED;

// The system ends the process at any moment once WM_ENDSESSION has been answered. The
// application's handlers run first (the report under way must not stay behind half written);
// then the process ends at once, as the system would end it, so that no other thread (a report
// run's message) starts anything more in a session that is going away.
[[noreturn]] void EndWithTheSession() {
  if (WApplication* application = WApplication::Current()) application->RaiseSessionEnd();
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);  // not reached: TerminateProcess on the own process does not return
}

// The window procedure's view of one creation: the window to hand over in WM_INITDIALOG.
struct DialogCreation {
  std::unique_ptr<Win32DialogWindow> window;
  std::function<void(std::unique_ptr<DialogWindow>)> created;
  bool handed_over = false;
};

}  // namespace

bool CreateDialogFromResource(HINSTANCE module, std::string_view template_name,
                              Win32Dialogs& dialogs,
                              std::function<void(std::unique_ptr<DialogWindow>)> created,
                              std::function<void()> close_message) {
  DialogCreation creation{std::make_unique<Win32DialogWindow>(dialogs, std::move(close_message)),
                          std::move(created)};
  const std::string name(template_name);
  HWND dialog = CreateDialogParamA(module, name.c_str(), nullptr, &Win32DialogWindow::DialogProc,
                                   reinterpret_cast<LPARAM>(&creation));
  // Once handed over, the window was made, even when its create handlers have closed it since.
  return dialog != nullptr || creation.handed_over;
}

DialogResources::~DialogResources() {
  for (HFONT font : fonts) DeleteObject(font);
  for (HICON icon : icons) DestroyIcon(icon);
}

HFONT DialogResources::MakeFont(const WFont& font) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  const std::wstring face = os::Utf8ToWideForShowing(os::Utf8Text(font.face));
  HFONT made =
      CreateFontW(-MulDiv(font.points, dpi, 72), 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE,
                  FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  if (made != nullptr) fonts.push_back(made);
  return made;
}

Win32DialogWindow::Win32DialogWindow(Win32Dialogs& dialogs, std::function<void()> close_message)
    : dialogs_(dialogs),
      close_message_(std::move(close_message)),
      resources_(std::make_shared<DialogResources>()) {}

Win32DialogWindow::~Win32DialogWindow() {
  HWND dialog = resources_->dialog;
  if (dialog == nullptr) return;
  Forget();
  DestroyWindow(dialog);
}

void Win32DialogWindow::Adopt(HWND dialog) {
  resources_->dialog = dialog;
  resources_->form_font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
  dialogs_.Add(dialog);
}

// The window no longer reaches this object, nor the object the window.
void Win32DialogWindow::Forget() {
  HWND dialog = resources_->dialog;
  if (dialog == nullptr) return;
  SetWindowLongPtrW(dialog, DWLP_USER, 0);
  dialogs_.Remove(dialog);
  resources_->dialog = nullptr;
}

std::unique_ptr<ControlWindow> Win32DialogWindow::AttachItem(
    int item_id, std::function<void(ControlNotification)> notify) {
  if (hwnd() == nullptr) return nullptr;
  HWND item = GetDlgItem(hwnd(), item_id);
  if (item == nullptr) return nullptr;
  SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(resources_->form_font), TRUE);
  resources_->notify[item_id] = std::move(notify);
  return std::make_unique<Win32Control>(resources_, item_id, item);
}

Rect Win32DialogWindow::FrameRect() const {
  RECT r{};
  if (hwnd() == nullptr || !GetWindowRect(hwnd(), &r)) return Rect{};
  return Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool Win32DialogWindow::IsMinimizedOrMaximized() const {
  return hwnd() != nullptr && (IsIconic(hwnd()) || IsZoomed(hwnd()));
}

void Win32DialogWindow::Move(int left, int top) {
  if (hwnd() != nullptr) {
    SetWindowPos(hwnd(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void Win32DialogWindow::Show() {
  if (hwnd() != nullptr) ShowWindow(hwnd(), SW_SHOW);
}

void Win32DialogWindow::Hide() {
  if (hwnd() != nullptr) ShowWindow(hwnd(), SW_HIDE);
}

bool Win32DialogWindow::IsVisible() const { return hwnd() != nullptr && IsWindowVisible(hwnd()); }

bool Win32DialogWindow::IsEnabled() const { return hwnd() != nullptr && IsWindowEnabled(hwnd()); }

void Win32DialogWindow::PostCloseMessage() {
  if (hwnd() != nullptr) PostMessageA(hwnd(), WM_CLOSE, 0, 0);
}

bool Win32DialogWindow::SetTabOrder(std::span<ControlWindow* const> controls) {
  if (hwnd() == nullptr) return false;
  std::vector<HWND> placed;
  for (ControlWindow* control : controls) {
    HWND item = control != nullptr ? static_cast<Win32Control*>(control)->hwnd() : nullptr;
    if (item == nullptr) return false;
    placed.push_back(item);
  }
  // Child windows that are not among them keep their order, in front.
  std::vector<HWND> order;
  for (HWND child = GetWindow(hwnd(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (std::find(placed.begin(), placed.end(), child) == placed.end()) order.push_back(child);
  }
  order.insert(order.end(), placed.begin(), placed.end());

  HDWP change = BeginDeferWindowPos(static_cast<int>(order.size()));
  HWND before = HWND_TOP;
  for (HWND child : order) {
    // A failed placement frees the whole change: nothing has moved.
    change = DeferWindowPos(change, child, before, 0, 0, 0, 0, kTabOrderFlags);
    if (change == nullptr) return false;
    before = child;
  }
  return EndDeferWindowPos(change) != FALSE;
}

void Win32DialogWindow::SetFont(const WFont& font) {
  // The dialog draws no text itself; its items take this font when they are attached.
  if (HFONT made = resources_->MakeFont(font)) resources_->form_font = made;
}

void Win32DialogWindow::SetName(const std::string& name) { name_ = name; }

void Win32DialogWindow::SetIcon(int resource_id) {
  if (hwnd() == nullptr) return;
  HINSTANCE module = GetModuleHandleW(nullptr);
  const struct {
    WPARAM which;
    int width_metric;
    int height_metric;
  } kinds[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
  for (const auto& kind : kinds) {
    HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(resource_id), IMAGE_ICON,
                             GetSystemMetrics(kind.width_metric),
                             GetSystemMetrics(kind.height_metric), LR_DEFAULTCOLOR);
    if (icon == nullptr) continue;
    resources_->icons.push_back(static_cast<HICON>(icon));
    SendMessageW(hwnd(), WM_SETICON, kind.which, reinterpret_cast<LPARAM>(icon));
  }
}

void Win32DialogWindow::ProcessClose() {
  // The handler may destroy this object: it runs from a copy.
  const std::function<void()> close = close_message_;
  if (close) close();
}

void Win32DialogWindow::Notify(int item_id, ControlNotification notification) {
  const auto found = resources_->notify.find(item_id);
  if (found == resources_->notify.end()) return;
  // The handler may let go of the item or destroy the window: it runs from a copy.
  const std::function<void(ControlNotification)> notify = found->second;
  notify(notification);
}

INT_PTR CALLBACK Win32DialogWindow::DialogProc(HWND dialog, UINT message, WPARAM wparam,
                                               LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* creation = reinterpret_cast<DialogCreation*>(lparam);
    std::unique_ptr<Win32DialogWindow> window = std::move(creation->window);
    window->Adopt(dialog);
    creation->handed_over = true;
    // The create handlers run now, before the system shows the window; the window may be gone
    // when they return. TRUE: the system then gives the focus to the first tab stop.
    creation->created(std::move(window));
    return TRUE;
  }
  auto* window = reinterpret_cast<Win32DialogWindow*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (window == nullptr) return FALSE;
  switch (message) {
    case WM_CLOSE:
      window->ProcessClose();
      return TRUE;
    case WM_COMMAND:
      switch (HIWORD(wparam)) {
        case EN_CHANGE:
          window->Notify(LOWORD(wparam), ControlNotification::kChange);
          return TRUE;
        case BN_CLICKED:
          window->Notify(LOWORD(wparam), ControlNotification::kClick);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_SETCURSOR:
      // While the program waits for the database the form stays usable: the arrow with the
      // hourglass over its client area, the normal cursors on its frame.
      if (window->dialogs_.IsWaiting() && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, IDC_APPSTARTING));
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYENDSESSION:
      // Nothing to ask the user: the session may end.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_ENDSESSION:
      if (wparam != FALSE) EndWithTheSession();
      return TRUE;
    case WM_DESTROY:
      // Destroyed by the system rather than by the object: the object outlives the window.
      window->Forget();
      return FALSE;
    default:
      return FALSE;
  }
}

std::uintptr_t Win32DialogWindow::NativeHandle() const {
  return reinterpret_cast<std::uintptr_t>(hwnd());
}

}  // namespace quastor::ui::win32

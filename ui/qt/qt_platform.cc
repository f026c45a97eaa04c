#include "qt_platform.h"

#include "destroyed_window_watch.h"
#include "qt_dialog.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStringList>
#include <QTimer>
#include <QTranslator>

#include <unistd.h>
#include <cstring>
#include <string>

namespace quastor::ui::qt {
namespace {

constexpr unsigned kMbIconStop = 0x10;
constexpr unsigned kMbIconExclamation = 0x30;
constexpr unsigned kMbIconInformation = 0x40;
constexpr int kIdOk = 1;

QMessageBox::Icon IconOfStyle(unsigned style) {
  switch (style & 0xF0) {
    case kMbIconStop:
      return QMessageBox::Critical;
    case kMbIconExclamation:
      return QMessageBox::Warning;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

QWidget* OwnerWidget(DialogWindow* owner) {
  return owner != nullptr ? static_cast<QtDialogWindow*>(owner)->dialog() : nullptr;
}

// The labels of the message box's details button in the program's language; Qt's own are
// English without a translation installed.
class DetailsButtonGerman : public QTranslator {
 public:
  DetailsButtonGerman() { QCoreApplication::installTranslator(this); }
  DetailsButtonGerman(const DetailsButtonGerman&) = delete;
  DetailsButtonGerman& operator=(const DetailsButtonGerman&) = delete;
  ~DetailsButtonGerman() override { QCoreApplication::removeTranslator(this); }

  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (std::strcmp(context, "QMessageBox") != 0) return QString();
    if (std::strcmp(source, "Show Details...") == 0) return QStringLiteral("Details einblenden …");
    if (std::strcmp(source, "Hide Details...") == 0) return QStringLiteral("Details ausblenden …");
    return QString();
  }
};

void RunMessageBox(QMessageBox& box) {
  // Without an owner there is no window to block: make the box modal for the whole program.
  box.setWindowModality(box.parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  // Ctrl+C copies the message and its details, as a Windows message box does, so that the user
  // can pass them on to support (Qt does this only on Windows).
  QShortcut copy(QKeySequence::Copy, &box);
  QObject::connect(&copy, &QShortcut::activated, &box, [&box] {
    QString text = box.text();
    if (!box.detailedText().isEmpty()) text += QStringLiteral("\n\n") + box.detailedText();
    QGuiApplication::clipboard()->setText(text);
  });
  box.exec();
}

class QtSavedFocus : public SavedFocus {
 public:
  QtSavedFocus() : active_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}
  void Restore() override {
    if (active_) active_->activateWindow();
    if (focus_) focus_->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<QWidget> active_;
  QPointer<QWidget> focus_;
};

// What Qt's platform plugins said while the application object was made. Qt's last word
// before it gives up is the same for every cause; the cause is in these warnings.
QStringList& PlatformWarnings() {
  static QStringList warnings;
  return warnings;
}

bool IsPlatformCategory(const char* category) {
  return category != nullptr && std::strncmp(category, "qt.qpa.", 7) == 0;
}

// The xcb plugin's warning when no X server answered at $DISPLAY (also when it is unset).
bool NoDisplayCouldBeOpened() {
  for (const QString& warning : PlatformWarnings()) {
    if (warning.startsWith(QLatin1String("could not connect to display"))) return true;
  }
  return false;
}

// Qt's reason on one line: the plugins' warnings, else the first line of the fatal message.
QString QtReason(const QString& fatal_message) {
  QString reason = PlatformWarnings().isEmpty() ? fatal_message.section(QLatin1Char('\n'), 0, 0)
                                                : PlatformWarnings().join(QLatin1String("; "));
  reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return reason.trimmed();
}

QByteArray StartupFailureLine(const QString& fatal_message) {
  if (NoDisplayCouldBeOpened()) {
    return QByteArrayLiteral(
        "quastor: Es kann keine Verbindung zur grafischen Oberfläche (Display) hergestellt "
        "werden.\n");
  }
  return "quastor: Die grafische Oberfläche kann nicht gestartet werden: " +
         QtReason(fatal_message).toLocal8Bit() + '\n';
}

// Qt aborts when no platform plugin starts; turn that into one line naming the cause and exit
// code -1. The plugins' warnings on the way there are kept for that line, not printed, so that
// the line stands alone.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    const QByteArray line = StartupFailureLine(message);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.constData(), line.size());
    _exit(255);
  }
  if (type != QtDebugMsg && IsPlatformCategory(context.category)) {
    PlatformWarnings().append(message);
  }
}

QtMessageHandler& HandlerBeforeRunning() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

// Qt's xcb plugin says this when the X server has gone, and then ends the process with exit(1),
// which would run the static destructors beside a report run's thread.
bool SaysTheDisplayIsLost(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke"));
}

// While the application runs: a lost display ends the program at once, with Qt's line and exit
// code, as the end of the session does: the application's session-end handlers first (a report
// being written is removed; an old one stays).
void RunningMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  HandlerBeforeRunning()(type, context, message);
  if (type != QtWarningMsg || !SaysTheDisplayIsLost(message)) return;
  if (WApplication* application = WApplication::Current()) application->RaiseSessionEnd();
  _exit(1);
}

}  // namespace

QtPlatform::QtPlatform(std::span<const DialogTemplate* const> templates) : templates_(templates) {
  // Only the main form's close ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
}

bool QtPlatform::CreateDialogWindow(std::string_view template_name,
                                    std::function<void(std::unique_ptr<DialogWindow>)> created,
                                    std::function<void()> close_message) {
  const DialogTemplate* dialog_template = FindDialogTemplate(templates_, template_name);
  if (dialog_template == nullptr) return false;
  created(std::make_unique<QtDialogWindow>(*dialog_template, std::move(close_message)));
  return true;
}

std::optional<Rect> QtPlatform::WorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return std::nullopt;
  const QRect area = screen->availableGeometry();
  return Rect{area.left(), area.top(), area.width(), area.height()};
}

int QtPlatform::RunMessageLoop() {
  QEventLoop loop;
  main_loop_ = &loop;
  const int code = loop.exec();
  main_loop_ = nullptr;
  return code;
}

void QtPlatform::EndMessageLoop(int exit_code) {
  // Only the main loop: a message box's own loop goes on until the box is closed.
  if (main_loop_ != nullptr) main_loop_->exit(exit_code);
}

int QtPlatform::ShowMessageBox(DialogWindow* owner, unsigned style, const std::string& caption,
                               const std::string& text, const std::string& details) {
  const DetailsButtonGerman german;
  QMessageBox box(IconOfStyle(style), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, OwnerWidget(owner));
  if (!details.empty()) box.setDetailedText(QString::fromStdString(details));
  RunMessageBox(box);
  return kIdOk;
}

bool QtPlatform::ShowMessageBoxOffering(DialogWindow* owner, unsigned style,
                                        const std::string& caption, const std::string& text,
                                        const std::string& extra_button) {
  QMessageBox box(IconOfStyle(style), QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok, OwnerWidget(owner));
  const QString label = QString::fromStdString(extra_button);
  QPushButton* extra = box.addButton(label, QMessageBox::ActionRole);
  // A screen reader names the button without the marker of its access key.
  extra->setAccessibleName(QString(label).remove(QLatin1Char('&')));
  // The box answers Enter, Esc and its close button as the plain box does: with OK.
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  box.setDefaultButton(static_cast<QPushButton*>(ok));
  box.setEscapeButton(ok);
  RunMessageBox(box);
  return box.clickedButton() == extra;
}

std::unique_ptr<SavedFocus> QtPlatform::SaveActiveWindowAndFocus() {
  return std::make_unique<QtSavedFocus>();
}

void QtPlatform::BeginBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtPlatform::EndBusyCursor() { QApplication::restoreOverrideCursor(); }

void QtPlatform::WaitUntil(const std::function<bool()>& finished) {
  if (finished()) return;
  // The arrow with the hourglass: busy, but the window still takes a click on its close button.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (finished()) loop.quit();
  });
  poll.start(kWaitPollMs);
  loop.exec();
  QApplication::restoreOverrideCursor();
}

int RunApplication(WApplication& application, std::span<const DialogTemplate* const> templates,
                   const char* program_name) {
  // Qt would take -style, -stylesheet, -platform, -reverse and more from the command line.
  std::string name = program_name != nullptr ? program_name : "quastor";
  char* qt_argv[] = {name.data(), nullptr};
  int qt_argc = 1;
  HandlerBeforeRunning() = qInstallMessageHandler(StartupMessageHandler);
  QApplication qt_application(qt_argc, qt_argv);
  qInstallMessageHandler(RunningMessageHandler);
  PlatformWarnings().clear();

  DestroyedWindowWatch destroyed_window_watch;
  qt_application.installNativeEventFilter(&destroyed_window_watch);

  QtPlatform platform(templates);
  const PlatformScope in_use(&platform);
  const int exit_code = application.RunEvents();
  qInstallMessageHandler(HandlerBeforeRunning());
  return exit_code;
}

}  // namespace quastor::ui::qt

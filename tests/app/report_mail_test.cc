// The success box's "E-Mail erstellen" on the offscreen platform: the Qt box itself (its
// buttons and keys), what the form does with each answer of the mail program, and a close while
// the mail program or the file manager has not answered yet, with the mail program and the
// file manager replaced by recorders.
#include "app/report_mail.h"
#include "app/form1.h"
#include "build_settings.h"
#include "gui_fixture.h"
#include "ui/message_box.h"
#include "ui/modeless_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

using quastor::test::GuiSandbox;
using quastor::test::MessageRecorder;
namespace app = quastor::app;
namespace os = quastor::os;
namespace ui = quastor::ui;

Q_DECLARE_METATYPE(os::MailHandoff)

namespace {

// Shows the offering box of the Qt back end and, once it is up, hands it to `act`.
bool ShowOfferingBox(const ui::WModelessDialog& owner,
                     const std::function<void(QMessageBox*)>& act) {
  QTimer::singleShot(0, [&act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) qFatal("no box");
    act(box);
  });
  return ui::WMessageBoxOffering(&owner, ui::kMbOk | ui::kMbIconInformation, "Quastor", "Text",
                                 app::kCreateMailButton);
}

QPushButton* ExtraButton(QMessageBox* box) {
  for (QAbstractButton* button : box->buttons()) {
    if (box->buttonRole(button) == QMessageBox::ActionRole) {
      return qobject_cast<QPushButton*>(button);
    }
  }
  return nullptr;
}

}  // namespace

class ReportMailTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    GuiSandbox::Instance();
    QVERIFY(form_.Create("ID_Form1"));
    form_.Show();
    QVERIFY(QTest::qWaitForWindowExposed(quastor::test::Window(&form_)));
  }

  // OK stays the default and what Esc answers; the new button carries its access key and a
  // name for a screen reader without the marker; Enter, Esc, OK give "not pressed".
  void qtBoxButtonsAndKeys_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter") << "enter" << false;
    QTest::newRow("Esc") << "escape" << false;
    QTest::newRow("click OK") << "ok" << false;
    QTest::newRow("Alt+E") << "alt-e" << true;
    QTest::newRow("click the new button") << "extra" << true;
  }
  void qtBoxButtonsAndKeys() {
    QFETCH(QString, how);
    QFETCH(bool, expected);
    QString default_text, escape_text, extra_text, extra_name;
    const bool pressed = ShowOfferingBox(form_, [&](QMessageBox* box) {
      default_text = box->defaultButton() != nullptr ? box->defaultButton()->text() : "";
      escape_text = box->escapeButton() != nullptr ? box->escapeButton()->text() : "";
      QPushButton* extra = ExtraButton(box);
      if (extra == nullptr) qFatal("no extra button");
      extra_text = extra->text();
      extra_name = extra->accessibleName();
      if (how == "enter") QTest::keyClick(box, Qt::Key_Return);
      if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
      if (how == "ok") box->button(QMessageBox::Ok)->click();
      // Through the window, as the system delivers keys: access keys are shortcuts.
      if (how == "alt-e") QTest::keyClick(box->windowHandle(), Qt::Key_E, Qt::AltModifier);
      if (how == "extra") extra->click();
      // A key the box ignored would leave it open: close it so the test ends, as "not pressed".
      QTimer::singleShot(500, box, [box] { box->done(0); });
    });
    QCOMPARE(pressed, expected);
    QCOMPARE(default_text, QStringLiteral("OK"));
    QCOMPARE(escape_text, QStringLiteral("OK"));
    QCOMPARE(extra_text, QStringLiteral("&E-Mail erstellen"));
    QCOMPARE(extra_name, QStringLiteral("E-Mail erstellen"));
  }

  void draftNamesAddressDataSourceAndTheReportFile() {
    const os::MailDraft draft =
        app::ReportMailDraft(os::AnsiText("brimseln"), os::NativePath("/home/u/Schreibtisch"));
    QCOMPARE(QString::fromStdString(draft.to.bytes()), QString(quastor::build::kReportEmail));
    QCOMPARE(QString::fromStdString(draft.subject.bytes()),
             QStringLiteral("Konfigurationsbericht (brimseln)"));
    QCOMPARE(QString::fromStdString(draft.body.bytes()).count('\n'), 1);
    QCOMPARE(QString::fromStdString(draft.attachment_folder.bytes()),
             QStringLiteral("/home/u/Schreibtisch"));
    QCOMPARE(QString::fromStdString(draft.attachment_name), QStringLiteral("BRMSKonf.dat"));
  }

  // Taken or cancelled by the user: nothing more. Every other answer: its own message with the
  // address, owned by the form, and then the file shown in its folder.
  void eachAnswerOfTheMailProgram_data() {
    QTest::addColumn<os::MailHandoff>("answer");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<QString>("cause");
    QTest::newRow("taken") << os::MailHandoff::kTaken << QString() << QString();
    QTest::newRow("cancelled by the user")
        << os::MailHandoff::kCancelledByUser << QString() << QString();
    QTest::newRow("no mail program")
        << os::MailHandoff::kNoMailProgram << QString::fromUtf8(app::kNoMailProgramMessage)
        << QStringLiteral("Das E-Mail-Programm konnte nicht geöffnet werden.");
    QTest::newRow("attachment refused") << os::MailHandoff::kAttachmentRefused
                                        << QString::fromUtf8(app::kMailAttachmentRefusedMessage)
                                        << QStringLiteral("nicht als Anhang übernehmen");
    QTest::newRow("mail program failed")
        << os::MailHandoff::kMailProgramFailed << QString::fromUtf8(app::kMailProgramFailedMessage)
        << QStringLiteral("konnte die E-Mail nicht erstellen");
    QTest::newRow("attachment path unusable") << os::MailHandoff::kAttachmentPathUnusable
                                              << QString::fromUtf8(app::kMailPathUnusableMessage)
                                              << QStringLiteral("Zeichen, die es nicht lesen kann");
  }
  void eachAnswerOfTheMailProgram() {
    QFETCH(os::MailHandoff, answer);
    QFETCH(QString, message);
    QFETCH(QString, cause);
    MessageRecorder recorder;
    std::vector<std::string> journal;
    std::uintptr_t parent = 0;
    std::optional<os::MailDraft> handed;
    app::MailHandoffOperations operations;
    operations.hand_to_mail_program = [&](const os::MailDraft& draft, std::uintptr_t window) {
      handed = draft;
      parent = window;
      journal.push_back("mail");
      return answer;
    };
    operations.show_file_in_folder = [&](const os::NativePath& folder, const std::string& file) {
      journal.push_back("shown " + folder.bytes() + " " + file + " after " +
                        std::to_string(recorder.messages().size()) + " message");
      return true;
    };
    const os::MailDraft draft =
        app::ReportMailDraft(os::AnsiText("brimsel.db"), os::NativePath("/d"));
    app::SendReportByMail(form_, draft, operations);

    QVERIFY(handed.has_value());
    QCOMPARE(QString::fromStdString(handed->subject.bytes()),
             QStringLiteral("Konfigurationsbericht (brimsel.db)"));
    QVERIFY(parent != 0);
    QCOMPARE(parent, form_.NativeWindowHandle());
    if (message.isEmpty()) {
      QCOMPARE(journal, std::vector<std::string>{"mail"});
      QVERIFY(recorder.messages().empty());
      return;
    }
    QCOMPARE(journal, (std::vector<std::string>{"mail", "shown /d BRMSKonf.dat after 1 message"}));
    QCOMPARE(recorder.messages().size(), std::size_t{1});
    const quastor::test::ShownMessage& shown = recorder.messages().front();
    QCOMPARE(shown.owner, &form_);
    QCOMPARE(shown.style, ui::kMbOk | ui::kMbIconExclamation);
    QCOMPARE(shown.caption, QStringLiteral("Quastor"));
    QCOMPARE(shown.text, message + QString(quastor::build::kReportEmail) + '.');
    // The cause in the first paragraph; the second tells how to send the file by hand.
    const QStringList paragraphs = shown.text.split(QStringLiteral("\n\n"));
    QCOMPARE(paragraphs.size(), 2);
    QVERIFY2(paragraphs[0].contains(cause), qPrintable(shown.text));
    QVERIFY(paragraphs[1].startsWith(QStringLiteral("Bitte senden Sie die Datei")));
    QVERIFY(paragraphs[1].contains(QStringLiteral("unverändert als Attachment (Anhang) an ")));
  }

  // The mail program (or, after the message, the file manager) does not answer: the form's
  // thread goes on with its events, and a close of the form ends the wait at once, with nothing
  // more said or shown. The asking goes on alone with its own copy of what it needs.
  void closeEndsTheWaitForAnAnswer_data() {
    QTest::addColumn<bool>("file_manager_hangs");
    QTest::newRow("the mail program does not answer") << false;
    QTest::newRow("the file manager does not answer") << true;
  }
  void closeEndsTheWaitForAnAnswer() {
    QFETCH(bool, file_manager_hangs);
    ui::WModelessDialog form;
    QVERIFY(form.Create("ID_Form1"));
    // As the login form while Start runs: the close is carried out once the action has ended.
    int closes = 0;
    form.CloseEvent.Add([&closes] {
      ++closes;
      return true;
    });
    form.Show();
    MessageRecorder recorder;
    // What the hanging side saw once it was let go; shared, as it outlives this call.
    struct Hang {
      std::promise<void> release;
      std::shared_future<void> released{release.get_future().share()};
      std::atomic<bool> entered{false};
      std::promise<std::string> seen;
    };
    auto hang = std::make_shared<Hang>();
    std::future<std::string> seen = hang->seen.get_future();
    app::MailHandoffOperations operations;
    operations.hand_to_mail_program = [hang, file_manager_hangs](const os::MailDraft& draft,
                                                                 std::uintptr_t) {
      if (file_manager_hangs) return os::MailHandoff::kNoMailProgram;
      hang->entered = true;
      hang->released.wait();
      hang->seen.set_value(draft.subject.bytes() + " | " + draft.attachment_folder.bytes());
      return os::MailHandoff::kTaken;
    };
    operations.show_file_in_folder = [hang, file_manager_hangs](const os::NativePath& folder,
                                                                const std::string& file) {
      if (!file_manager_hangs) return true;
      hang->entered = true;
      hang->released.wait();
      hang->seen.set_value(folder.bytes() + '/' + file);
      return true;
    };
    // The close comes once the hanging side is being asked.
    QTimer close_when_asked;
    QObject::connect(&close_when_asked, &QTimer::timeout, [&] {
      if (!hang->entered) return;
      close_when_asked.stop();
      form.RequestClose();
    });
    close_when_asked.start(20);
    {
      os::MailDraft draft = app::ReportMailDraft(os::AnsiText("brimseln"), os::NativePath("/d"));
      app::SendReportByMail(form, draft, operations);
      // The worker took copies: what the caller's draft holds later is not what it reads.
      draft.subject = os::Utf8Text("overwritten");
      draft.attachment_folder = os::NativePath("overwritten");
      draft.attachment_name = "overwritten";
    }
    QCOMPARE(closes, 1);
    QVERIFY(app::MailHandoffLeftRunning());
    QCOMPARE(recorder.messages().size(), file_manager_hangs ? std::size_t{1} : std::size_t{0});

    hang->release.set_value();
    QCOMPARE(seen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    QCOMPARE(QString::fromStdString(seen.get()),
             file_manager_hangs ? QStringLiteral("/d/BRMSKonf.dat")
                                : QStringLiteral("Konfigurationsbericht (brimseln) | /d"));
  }

 private:
  ui::WModelessDialog form_;
};

QTEST_MAIN(ReportMailTest)
#include "report_mail_test.moc"

// The login form and the application shell on the offscreen platform, with the message
// operation replaced by a recorder and a private home and ODBC configuration.
#include "app/application.h"
#include "app/form1.h"
#include "gui_fixture.h"
#include "ui/message_box.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QtTest>

using quastor::app::Form1;
using quastor::test::Button;
using quastor::test::Edit;
using quastor::test::GuiSandbox;
using quastor::test::Label;
using quastor::test::MessageRecorder;
using quastor::test::OpenActiveMainForm;
using quastor::test::Window;
namespace app = quastor::app;
namespace ui = quastor::ui;

namespace {

// The data source as a user's odbc.ini names it; no driver is installed for it, so connecting
// fails, which is all the form needs here.
const std::vector<quastor::test::DsnSection> kOdbcIniWithDataSource{
    {"BrimselN", {{"Driver", "Nowhere"}}}};

// Gives every name a section without any keys, for tests in which only the names of the data
// sources matter. An empty list gives no sections.
std::vector<quastor::test::DsnSection> Sections(const QStringList& names) {
  std::vector<quastor::test::DsnSection> sections;
  for (const QString& name : names) sections.push_back({name.toStdString(), {}});
  return sections;
}

struct RunResult {
  // 99 when the guard timer had to end the run, whatever RunEvents itself returned.
  int exit_code;
  bool run_event_raised;
  bool form_gone;  // the application has no form after its end
};

// Runs the application's start, run and end on the existing Qt application; `during_run`
// is called with its form once the message loop runs.
RunResult RunApplication(const char* form_template,
                         std::function<void(app::Form1&)> during_run = {}) {
  // Lives until this function returns, so the callbacks below may hold it by reference while
  // RunEvents runs, and its form can still be asked for afterwards.
  app::ApplicationClass application(form_template);
  bool run_raised = false;
  application.AddHandler(ui::ApplicationEvent::kRun, [&](ui::ApplicationEventData&) {
    run_raised = true;
    return false;  // let the application's own handler run the loop
  });
  // A timer of 0 ms waits in the event queue until a message loop runs, by which time the form is
  // there. The callback dereferences main_form() unchecked, so during_run may only be given for a
  // template whose form can be created.
  if (during_run) QTimer::singleShot(0, [&] { during_run(*application.main_form()); });
  // A form that never closes would hang the test: close it after a while and say so.
  bool timed_out = false;
  // A local object, so it is stopped and destroyed on return and cannot fire into a later test.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    timed_out = true;
    // The guard can fire while there is no form or its window is already gone; then it only
    // records the timeout.
    if (application.main_form() != nullptr && application.main_form()->HasWindow()) {
      Window(application.main_form())->close();
    }
  });
  guard.start(20000);
  const int code = application.RunEvents();
  // The form is looked up after RunEvents has returned but before the application is destroyed, so
  // form_gone shows what the end of the run did and not the destructor.
  return {timed_out ? 99 : code, run_raised, application.main_form() == nullptr};
}

}  // namespace

// Qt Test calls the private slots by name: initTestCase once at the start, init and cleanup around
// every test and every data row. A slot ending in _data fills the table for the test of the same
// name, whose QFETCH calls must use the column names and types given there.
class FormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { GuiSandbox::Instance(); }

  // Sets the data source and the desktop anew each time, because
  // missingDataSourceOrDesktopIsShownAndEnds changes both and would otherwise affect whatever runs
  // next.
  void init() {
    GuiSandbox::Instance().WriteUserOdbcIni(kOdbcIniWithDataSource);
    GuiSandbox::Instance().SetDesktopExists(true);
    recorder_ = std::make_unique<MessageRecorder>();
  }

  // Destroys the recorder before the next init makes another. Left to the assignment in init, the
  // new one would be constructed while the old one still existed.
  void cleanup() { recorder_.reset(); }

  void opensCentredOnTheWorkAreaWithFocusInTheUserBox() {
    const auto form = OpenActiveMainForm();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = Window(form)->frameGeometry();
    // One pixel of tolerance, as QRect::center rounds down. A frame 300 wide on an area 801 wide
    // starts at 250 and ends at 549, so its centre is 399, while that of the area is 400.
    QVERIFY2(qAbs(frame.center().x() - area.center().x()) <= 1, "not centred horizontally");
    QVERIFY2(qAbs(frame.center().y() - area.center().y()) <= 1, "not centred vertically");
    QCOMPARE(QApplication::focusWidget(), Edit(form->textb_user));
    QVERIFY(Edit(form->textb_user)->text().isEmpty());
    QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
    QVERIFY(!Button(form->cb_start)->isEnabled());
    QVERIFY(recorder_->messages().empty());
  }

  void showsTheTemplatesTextsFontsAndMaskedPassword() {
    const auto form = OpenActiveMainForm();
    QCOMPARE(Window(form)->windowTitle(), QStringLiteral("Quastor"));
    QCOMPARE(Window(form)->minimumSize(), Window(form)->maximumSize());  // fixed size
    QVERIFY(!(Window(form)->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(Window(form)->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(Label(form->label_header)->text(),
             QString::fromUtf8("Bitte geben Sie Ihren Benutzernamen und Ihr Passwort für Brimsel "
                               "ein und drücken Sie dann auf 'Start'."));
    QVERIFY(Label(form->label_header)->font().bold());
    QVERIFY(Label(form->label_header)->wordWrap());
    QVERIFY(!Label(form->label_user)->font().bold());
    QCOMPARE(Label(form->label_user)->text(), QStringLiteral("Benutzername:"));
    QCOMPARE(Label(form->label_passwort)->text(), QStringLiteral("Passwort:"));
    QCOMPARE(Button(form->cb_start)->text(), QStringLiteral("Start"));
    QVERIFY(Button(form->cb_start)->isDefault());
    QCOMPARE(Label(form->label_user)->buddy(), Edit(form->textb_user));
    QCOMPARE(Label(form->label_passwort)->buddy(), Edit(form->textb_passwort));
    // Sized to their texts, so nothing is cut off.
    QVERIFY(
        Label(form->label_user)->width() >=
        Label(form->label_user)->fontMetrics().horizontalAdvance(Label(form->label_user)->text()));
    QVERIFY(!Window(form)->windowIcon().isNull());

    QCOMPARE(Edit(form->textb_passwort)->echoMode(), QLineEdit::Password);
    // The hint is the code of the masking character. The box is passed along so that a style or
    // style sheet that applies to it alone can answer.
    QCOMPARE(
        Edit(form->textb_passwort)
            ->style()
            ->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, Edit(form->textb_passwort)),
        int('*'));
    // The blank must be accepted and masked like any other character: seven keys give seven
    // asterisks, while text() keeps what was typed.
    QTest::keyClicks(Edit(form->textb_passwort), "g3h eim");
    QCOMPARE(Edit(form->textb_passwort)->text(), QStringLiteral("g3h eim"));
    QCOMPARE(Edit(form->textb_passwort)->displayText(), QStringLiteral("*******"));
  }

  void startFollowsBothBoxes_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    // Steps: u/p for the box; "+text" types, "-" deletes one character, "=text" is the
    // program setting the text.
    QTest::newRow("user name alone") << QStringList{"u+dba"} << false;
    // Both orders are tried, since the button has to react to a change in either box and not just
    // in the one filled last.
    QTest::newRow("user name, then password") << QStringList{"u+dba", "p+x"} << true;
    QTest::newRow("password, then user name") << QStringList{"p+x", "u+dba"} << true;
    QTest::newRow("password's only character deleted")
        << QStringList{"u+dba", "p+x", "p-"} << false;
    QTest::newRow("user name deleted") << QStringList{"u+d", "p+x", "u-"} << false;
    // A blank counts as input, so the form must not trim the texts before it decides.
    QTest::newRow("a single blank in each") << QStringList{"u+ ", "p+ "} << true;
    // QLineEdit emits textChanged for setText but not textEdited, so these rows fail if the form
    // listens to typing only.
    QTest::newRow("program empties the password") << QStringList{"u+dba", "p+x", "p="} << false;
    QTest::newRow("program fills both") << QStringList{"u=dba", "p=geheim"} << true;
    QTest::newRow("password typed again after emptying")
        << QStringList{"u+dba", "p+x", "p=", "p+y"} << true;
  }

  void startFollowsBothBoxes() {
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    const auto form = OpenActiveMainForm();
    for (const QString& step : steps) {
      // "u+dba" splits into the box u, the operation + and the argument "dba"; "p=" has an empty
      // argument and so clears the password. A step needs at least two characters, because at(1)
      // must exist.
      QLineEdit* box = step.startsWith('u') ? Edit(form->textb_user) : Edit(form->textb_passwort);
      const QString argument = step.mid(2);
      switch (step.at(1).toLatin1()) {
        case '+':
          QTest::keyClicks(box, argument);
          break;
        case '-':
          QTest::keyClick(box, Qt::Key_Backspace);
          break;
        case '=':
          box->setText(argument);
          break;
      }
    }
    // Only the state after the last step is compared, so a row that should check a state in
    // between has to end there.
    QCOMPARE(Button(form->cb_start)->isEnabled(), enabled);
  }

  void enterPressesStartOnlyWhileItIsEnabled_data() {
    QTest::addColumn<bool>("in_password_box");
    QTest::addColumn<bool>("with_password");
    QTest::newRow("user box, Start enabled") << false << true;
    QTest::newRow("password box, Start enabled") << true << true;
    QTest::newRow("user box, Start disabled") << false << false;
  }

  void enterPressesStartOnlyWhileItIsEnabled() {
    QFETCH(bool, in_password_box);
    QFETCH(bool, with_password);
    const auto form = OpenActiveMainForm();
    // The user name is typed in every row, so with_password alone decides whether Start is
    // enabled.
    QTest::keyClicks(Edit(form->textb_user), "dba");
    if (with_password) QTest::keyClicks(Edit(form->textb_passwort), "falsch");
    QTest::keyClick(in_password_box ? Edit(form->textb_passwort) : Edit(form->textb_user),
                    Qt::Key_Return);
    // Pressing Start tries to connect; with no driver behind the data source that fails
    // and says so, without blaming the password.
    if (with_password) {
      // Checked without waiting: the failed attempt must have been reported by the time keyClick
      // returns.
      QCOMPARE(recorder_->messages().size(), size_t{1});
      // The expected text comes from the application's own function, so this checks which fault,
      // state and data source are reported, not the wording. IM002 is the ODBC state for a data
      // source or driver that cannot be found.
      QCOMPARE(recorder_->messages()[0].text,
               QString::fromStdString(app::ConnectFailureMessage(
                   {app::ReportOutcomeKind::kSetUpFault, "IM002"}, "BrimselN", 30)));
      QCOMPARE(recorder_->messages()[0].owner, form.get());
      // After a failure the password is cleared and the user name kept, which in turn disables
      // Start until a password is typed again.
      QVERIFY(Edit(form->textb_passwort)->text().isEmpty());
      QCOMPARE(Edit(form->textb_user)->text(), QStringLiteral("dba"));
      QVERIFY(!Button(form->cb_start)->isEnabled());
    } else {
      QVERIFY(recorder_->messages().empty());
    }
    QVERIFY(form->HasWindow() && Window(form)->isVisible());
  }

  void tabCyclesThroughTheInputsOnly() {
    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), "dba");
    QTest::keyClicks(Edit(form->textb_passwort), "x");  // enables Start, so it takes the focus too
    // Puts the start of the cycle in a known place; the expected list therefore begins with the
    // password box and ends back here.
    Edit(form->textb_user)->setFocus();
    const QList<QWidget*> expected{Edit(form->textb_passwort), Button(form->cb_start),
                                   Edit(form->textb_user)};
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // Going backwards from the user box must wrap round to Start, the last stop of the cycle.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Button(form->cb_start));
  }

  void escapeLeavesTheFormOpen() {
    const auto form = OpenActiveMainForm();
    QTest::keyClicks(Edit(form->textb_user), "dba");
    // A QDialog closes on Escape by default, so the form has to prevent that itself if it is built
    // on one.
    QTest::keyClick(Edit(form->textb_user), Qt::Key_Escape);
    // Lets a close that was merely posted take effect before the window is checked.
    QCoreApplication::processEvents();
    QVERIFY(form->HasWindow());
    QVERIFY(Window(form)->isVisible());
    QCOMPARE(Edit(form->textb_user)->text(), QStringLiteral("dba"));
  }

  void closingTheWindowEndsWithExitCodeZero() {
    const RunResult result = RunApplication("ID_Form1", [](app::Form1& form) {
      // Both boxes are filled so that Start is enabled. Had closing pressed it, the connection
      // would have failed and left a message, which the empty recorder rules out.
      QTest::keyClicks(Edit(form.textb_user), "dba");
      QTest::keyClicks(Edit(form.textb_passwort), "geheim");
      Window(&form)->close();  // what the title bar's close button does
    });
    QCOMPARE(result.exit_code, 0);
    QVERIFY(result.run_event_raised);
    QVERIFY(recorder_->messages().empty());
    QVERIFY(result.form_gone);
  }

  void formThatCannotBeCreatedEndsWithMinusOne() {
    // No callback is passed, as there is no form to hand to it. The run event must stay away too:
    // the application gives up before its message loop.
    const RunResult result = RunApplication("ID_NoSuchTemplate");
    QCOMPARE(result.exit_code, -1);
    QVERIFY(!result.run_event_raised);
    QVERIFY(recorder_->messages().empty());
    QVERIFY(result.form_gone);
  }

  void missingDataSourceOrDesktopIsShownAndEnds_data() {
    QTest::addColumn<QStringList>("data_sources");
    QTest::addColumn<bool>("desktop_exists");
    QTest::addColumn<QStringList>("messages");
    const QString no_source = QString::fromUtf8(app::kNoDataSourceMessage);
    const QString no_desktop = QString::fromUtf8(app::kNoDesktopMessage);
    QTest::newRow("no data source")
        << QStringList{"Brimsel", "brimseln2", "brimsel db"} << true << QStringList{no_source};
    QTest::newRow("no desktop folder")
        << QStringList{"BrimselN"} << false << QStringList{no_desktop};
    // Both faults are reported in one run, the data source first.
    QTest::newRow("neither") << QStringList{} << false << QStringList{no_source, no_desktop};
  }

  void missingDataSourceOrDesktopIsShownAndEnds() {
    QFETCH(QStringList, data_sources);
    QFETCH(bool, desktop_exists);
    QFETCH(QStringList, messages);
    // Replaces what init has set up, and must come before the run, as the application looks for
    // both when it starts.
    GuiSandbox::Instance().WriteUserOdbcIni(Sections(data_sources));
    GuiSandbox::Instance().SetDesktopExists(desktop_exists);
    // Nothing closes the form here, so the application has to end by itself. If it did not, the
    // guard would close it and the exit code would be 99.
    const RunResult result = RunApplication("ID_Form1");
    QCOMPARE(result.exit_code, 0);
    QStringList shown;
    for (const auto& message : recorder_->messages()) {
      shown << message.text;
      QCOMPARE(message.owner, nullptr);  // the form is not visible yet
      QCOMPARE(message.style, ui::kMbOk | ui::kMbIconStop);
      QCOMPARE(message.caption, QStringLiteral("Quastor - Fehler"));
    }
    // Comparing the whole list checks number and order, and also catches a run without messages,
    // for which the loop above checks nothing.
    QCOMPARE(shown, messages);
  }

 private:
  std::unique_ptr<MessageRecorder> recorder_;
};

// Creates the QApplication that RunApplication relies on and runs the slots. The moc file is
// included because the Q_OBJECT class is defined in this source file, and it has to come after the
// class.
QTEST_MAIN(FormTest)
#include "form_test.moc"

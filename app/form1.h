#pragma once

#include "form1_base.h"
#include "os/desktop_folder.h"
#include "report_mail.h"
#include "report_run.h"
#include "ui/application.h"

#include <memory>
#include <optional>
#include <string>

namespace quastor::app {

inline constexpr const char kErrorCaption[] = "Quastor - Fehler";
inline constexpr const char kInfoCaption[] = "Quastor";

// Connection failure, data source and desktop messages of the form (UTF-8).
inline constexpr const char kNoDataSourceMessage[] =
    "Es konnte keine Brimsel-Datenbank gefunden werden.";
inline constexpr const char kNoDesktopMessage[] =
    "Das Desktop-Verzeichnis konnte nicht ermittelt werden.";
inline constexpr const char kConnectFailedMessage[] =
    "Es konnte keine Verbindung zur Brimsel-Datenbank hergestellt werden.\n\n"
    "Bitte überprüfen Sie Benutzername und Passwort.";
inline constexpr const char kReportWrittenMessage[] =
    "Die Ausgabedatei wurde erfolgreich erstellt.\n\n"
    "Sie finden sie nun als 'BRMSKonf.dat' auf Ihrem Desktop.\n\n"
    "Bitte senden Sie die Datei unverändert als Attachment (Anhang)\nan ";
// The success box's button that opens the report as a new mail, and that mail's texts; the
// data source goes between the subject's two parts.
inline constexpr const char kCreateMailButton[] = "&E-Mail erstellen";
inline constexpr const char kMailSubjectLead[] = "Konfigurationsbericht (";
inline constexpr const char kMailSubjectTail[] = ")";
inline constexpr const char kMailBody[] =
    "Im Anhang finden Sie den Konfigurationsbericht 'BRMSKonf.dat' unserer Brimsel-Datenbank.\n"
    "Die Datei darf nicht verändert werden.";
// When no mail program took the mail; the maker's address and a full stop follow.
inline constexpr const char kNoMailProgramMessage[] =
    "Das E-Mail-Programm konnte nicht geöffnet werden.\n\n"
    "Bitte senden Sie die Datei 'BRMSKonf.dat' von Ihrem Desktop selbst unverändert als "
    "Attachment (Anhang) an ";
// When the mail program opened and did not make the mail, each cause with what the user can do
// then; the maker's address and a full stop follow.
inline constexpr const char kMailAttachmentRefusedMessage[] =
    "Das E-Mail-Programm konnte die Datei 'BRMSKonf.dat' nicht als Anhang übernehmen: Es hat sie "
    "nicht gefunden oder nicht öffnen können.\n\n"
    "Bitte senden Sie die Datei aus dem Ordner, der nun angezeigt wird, selbst unverändert als "
    "Attachment (Anhang) an ";
inline constexpr const char kMailProgramFailedMessage[] =
    "Das E-Mail-Programm konnte die E-Mail nicht erstellen: Es hat einen Fehler gemeldet, hatte "
    "nicht genügend Arbeitsspeicher oder unterstützt diesen Aufruf nicht.\n\n"
    "Bitte senden Sie die Datei 'BRMSKonf.dat' aus dem Ordner, der nun angezeigt wird, selbst "
    "unverändert als Attachment (Anhang) an ";
inline constexpr const char kMailPathUnusableMessage[] =
    "Die Datei 'BRMSKonf.dat' kann dem E-Mail-Programm nicht als Anhang übergeben werden: Der "
    "Name des Ordners, in dem sie liegt, enthält Zeichen, die es nicht lesen kann.\n\n"
    "Bitte senden Sie die Datei aus dem Ordner, der nun angezeigt wird, selbst unverändert als "
    "Attachment (Anhang) an ";
inline constexpr const char kReportFailedMessage[] =
    "Die Ausgabedatei konnte nicht erstellt werden.";
// The connect failures that no password can mend, and a read that broke off. The data source
// is named as the administrator set it up.
inline constexpr const char kConnectFailedLead[] =
    "Es konnte keine Verbindung zur Brimsel-Datenbank hergestellt werden.\n\n";
inline constexpr const char kAskAdministrator[] =
    "Bitte wenden Sie sich an den Administrator, der die Datenquelle eingerichtet hat.";
inline constexpr const char kAskSystemAdministrator[] =
    "Bitte wenden Sie sich an den Administrator Ihres Computers.";
inline constexpr const char kReadIncompleteLead[] =
    "Die Daten der Brimsel-Datenbank konnten nicht vollständig gelesen werden.\n\n";
inline constexpr const char kNoReportWritten[] = "Es wurde keine Ausgabedatei erstellt.";
inline constexpr const char kReadIncompleteMessage[] =
    "Die Daten der Brimsel-Datenbank konnten nicht vollständig gelesen werden.\n\n"
    "Es wurde keine Ausgabedatei erstellt.";
// After a failed write: an existing report is as it was before the run.
inline constexpr const char kOldReportKept[] =
    "Eine bereits vorhandene Datei 'BRMSKonf.dat' ist unverändert geblieben.";

// The message for a connect that failed in this way, for the data source as listed. The text
// of a refused login is kConnectFailedMessage.
std::string ConnectFailureMessage(const ReportOutcome& outcome, const std::string& data_source,
                                  unsigned login_timeout_seconds);
// The message for a read that broke off, by its cause; kReadIncompleteMessage when none is known.
std::string ReadFailureMessage(const ReportOutcome& outcome);
// The message for a report file that could not be written: the failure, its cause, the folder.
std::string WriteFailureMessage(report::WriteFault fault, const os::NativePath& desktop_path);

// The login form: the user name and password of the database, and "Start".
class Form1 : public Form1_Base {
 public:
  // The close of the window ends `application`'s message loop, when there is one.
  explicit Form1(ui::WApplication* application = nullptr);
  ~Form1() override;

  // Found while the form is created: "brimsel.db" or "brimseln", and the desktop folder.
  os::AnsiText datasource_name;
  os::NativePath desktop_path;
  // The data source as the driver manager or the registry listed it: the name to connect with.
  os::AnsiText datasource_listed_name;
  // Where "E-Mail erstellen" hands the report on; tests put recorders here.
  MailHandoffOperations mail_operations;

  bool textb_user_Change();
  bool textb_passwort_Change();
  // The whole run: connect with the typed credentials, write the report, close the form; or
  // tell the user that the connection failed and let them try again.
  bool cb_start_Click();

  // Fills datasource_name and desktop_path, or shows what is missing and requests the close.
  bool FindDatabase();
  std::string FindDataSourceInRegistry();
  // The name the driver manager is asked for: as listed, else as found.
  const os::AnsiText& ConnectName() const;
  // The desktop folder as a text of any length; false when there is none.
  bool GetDesktopFolder(os::NativePath& path);

 protected:
  bool Form1_Create() override;
  bool Form1_Close() override;
  bool Form1_Destroy() override;

 private:
  void SetUpDatabaseObjects();
  void ApplyStartEnablingRule();
  void WireControlHandlers();
  void ShowReportFailedMessage(const ReportOutcome& outcome);
  // Runs the report on its worker while the window stays alive; after a close, waits only as
  // long as a cancelled database call needs to end, and lets a connect go on alone.
  ReportOutcome RunReportInBackground(ReportRunInput input);
  void ShowReportOutcome(const ReportOutcome& outcome);
  // The success box; the report as a new mail when the user asks for it there.
  void ShowReportWritten();
  void ShowConnectFailure(const ReportOutcome& outcome);
  void LetRunGo();
  void ReleaseDatabaseObjects();

  // Whose message loop the close of the window ends; null for a form of its own.
  ui::WApplication* application_;
  // A close that arrives while the Start action runs would pull the controls and the
  // connection from under it: it cancels the run and is carried out when the action ends.
  bool start_action_running_ = false;
  bool close_requested_during_start_ = false;
  ui::Event<>::Id control_handlers_[3] = {};
};

}  // namespace quastor::app

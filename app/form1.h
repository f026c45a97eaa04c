#pragma once

#include "form1_base.h"
#include "os/desktop_folder.h"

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
inline constexpr const char kReportFailedMessage[] =
    "Die Ausgabedatei konnte nicht erstellt werden.";

// The login form: the user name and password of the database, and "Start".
class Form1 : public Form1_Base {
 public:
  Form1();
  ~Form1() override;

  // Found while the form is created: "brimsel.db" or "brimseln", and the desktop folder.
  std::string datasource_name;
  std::string desktop_path;

  bool textb_user_Change();
  bool textb_passwort_Change();
  // The whole run: connect with the typed credentials, write the report, close the form; or
  // tell the user that the connection failed and let them try again.
  bool cb_start_Click();

  // Fills datasource_name and desktop_path, or shows what is missing and requests the close.
  bool FindDatabase();
  std::string FindDataSourceInRegistry();
  bool GetDesktopFolder(char (&buffer)[db::kMaxPath]);

  // The report lines, or nothing when the database did not deliver all of them.
  std::optional<std::string> BuildReportText();
  // Writes the report file and shows whether that worked.
  void WriteReportFile(const std::string& report_text);

 protected:
  bool Form1_Create() override;
  bool Form1_Close() override;
  bool Form1_Destroy() override;

 private:
  void SetUpDatabaseObjects();
  void ApplyStartEnablingRule();
  void WireControlHandlers();
  void ShowReportFailedMessage();

  // A close that arrives while the Start action waits in a message box would pull the
  // controls and the connection from under it: it is ignored until the action has ended.
  bool start_action_running_ = false;
  ui::Event<>::Id control_handlers_[3] = {};
};

}  // namespace quastor::app

#pragma once

#include "db/query.h"
#include "db/transaction.h"
#include "report_run.h"
#include "ui/controls.h"
#include "ui/modeless_dialog.h"

#include <memory>

namespace quastor::app {

// The login form's controls, its database objects and its event wiring. The members are null
// from construction until the create handler makes them and null again after the destroy
// handler has released them. The transaction and the queries are those of the form's report
// run (report_run.h), which the form owns and reaches them through; a run that has to be left
// going at a close (ReportRun::Abandon) takes them with it, and the form then has none.
class Form1_Base : public ui::WModelessDialog {
 public:
  // Registers the three handlers of the form's own events.
  Form1_Base();
  ~Form1_Base() override;

  // Tab order textb_user, textb_passwort, cb_start; the labels and the frame take no focus.
  virtual bool SetTabOrder();

  // The report run's transaction and queries; null while the form has no run.
  db::WODBCTransaction* transaction_1() const;
  db::WQuery* query_einstellungen() const;
  db::WQuery* query_konfiguration() const;

  std::unique_ptr<ui::WGroupBox> groupb_1;
  std::unique_ptr<ui::WLabel> label_header;
  std::unique_ptr<ui::WLabel> label_user;
  std::unique_ptr<ui::WTextBox> textb_user;
  std::unique_ptr<ui::WLabel> label_passwort;
  std::unique_ptr<ui::WTextBox> textb_passwort;
  std::unique_ptr<ui::WCommandButton> cb_start;

 protected:
  // The transaction, the two queries and the job that uses them.
  std::unique_ptr<ReportRun> report_run_;

  // The three handlers wired to the form's own events.
  virtual bool Form1_Create() = 0;
  virtual bool Form1_Close() = 0;
  virtual bool Form1_Destroy() = 0;

 private:
  ui::Event<>::Id form_handlers_[3] = {};
};

}  // namespace quastor::app

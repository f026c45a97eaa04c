#pragma once

#include "db/query.h"
#include "db/transaction.h"
#include "ui/controls.h"
#include "ui/modeless_dialog.h"

#include <memory>

namespace quastor::app {

// The login form's controls, its database objects and its event wiring. The members are null
// from construction until the create handler makes them and null again after the destroy
// handler has released them. The transaction and the queries belong to the form's report run
// (report_run.h), which can outlive the form on a thread of its own: the form only points to them.
class Form1_Base : public ui::WModelessDialog {
 public:
  // Registers the three handlers of the form's own events.
  Form1_Base();
  ~Form1_Base() override;

  // Tab order textb_user, textb_passwort, cb_start; the labels and the frame take no focus.
  virtual bool SetTabOrder();

  db::WODBCTransaction* transaction_1 = nullptr;
  std::unique_ptr<ui::WGroupBox> groupb_1;
  db::WQuery* query_einstellungen = nullptr;
  std::unique_ptr<ui::WLabel> label_header;
  db::WQuery* query_konfiguration = nullptr;
  std::unique_ptr<ui::WLabel> label_user;
  std::unique_ptr<ui::WTextBox> textb_user;
  std::unique_ptr<ui::WLabel> label_passwort;
  std::unique_ptr<ui::WTextBox> textb_passwort;
  std::unique_ptr<ui::WCommandButton> cb_start;

 protected:
  // The three handlers wired to the form's own events.
  virtual bool Form1_Create() = 0;
  virtual bool Form1_Close() = 0;
  virtual bool Form1_Destroy() = 0;

 private:
  ui::Event<>::Id form_handlers_[3] = {};
};

}  // namespace quastor::app

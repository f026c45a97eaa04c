/*
 * Wires the form's create, close and destroy events to virtual handlers that a derived class
 * supplies, and reaches the database objects through the report run, which may be absent.
 */
#include "form1_base.h"

namespace quastor::app {

Form1_Base::Form1_Base() {
  // The lambdas hold this and call virtually, so no event may fire before the derived object is
  // built.
  form_handlers_[0] = CreateEvent.Add([this] { return Form1_Create(); });
  form_handlers_[1] = CloseEvent.Add([this] { return Form1_Close(); });
  form_handlers_[2] = DestroyEvent.Add([this] { return Form1_Destroy(); });
}

Form1_Base::~Form1_Base() {
  CreateEvent.Remove(form_handlers_[0]);
  CloseEvent.Remove(form_handlers_[1]);
  DestroyEvent.Remove(form_handlers_[2]);
}

db::WODBCTransaction* Form1_Base::transaction_1() const {
  return report_run_ ? &report_run_->transaction() : nullptr;
}

db::WQuery* Form1_Base::query_einstellungen() const {
  return report_run_ ? &report_run_->query_einstellungen() : nullptr;
}

db::WQuery* Form1_Base::query_konfiguration() const {
  return report_run_ ? &report_run_->query_konfiguration() : nullptr;
}

bool Form1_Base::SetTabOrder() {
  // The qualified name is needed because this overload hides the base class's function.
  return WModelessDialog::SetTabOrder({groupb_1.get(), label_header.get(), label_user.get(),
                                       textb_user.get(), label_passwort.get(), textb_passwort.get(),
                                       cb_start.get()});
}

}  // namespace quastor::app

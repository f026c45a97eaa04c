#pragma once

#include "db/query.h"
#include "db/transaction.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quastor::app {

struct DialogTemplate;

// The login form's window, its controls, its database objects and its event wiring. The
// members are null from construction until the create handler makes them and null again
// after the destroy handler has released them.
class Form1_Base : public QDialog {
 public:
  Form1_Base();
  Form1_Base(const Form1_Base&) = delete;
  Form1_Base& operator=(const Form1_Base&) = delete;
  ~Form1_Base() override;

  // Creates the window and its dialog items from the named template, then runs the create
  // handler. False when the template is missing.
  bool CreateFromTemplate(const char* template_name);
  // The window exists from its creation until it is destroyed.
  bool HasWindow() const { return has_window_; }
  // Posts the close: the close handler runs once the current handler has returned. False
  // when there is no window.
  bool RequestClose();
  // Destroys the window if it still is one; the destroy handler runs during this. True when
  // the window is gone afterwards.
  bool DestroyWindow();
  // Tab order textb_user, textb_passwort, cb_start; the labels and the frame take no focus.
  virtual bool SetTabOrder();

  std::unique_ptr<db::WODBCTransaction> transaction_1;
  QGroupBox* groupb_1 = nullptr;
  std::unique_ptr<db::WQuery> query_einstellungen;
  QLabel* label_header = nullptr;
  std::unique_ptr<db::WQuery> query_konfiguration;
  QLabel* label_user = nullptr;
  QLineEdit* textb_user = nullptr;
  QLabel* label_passwort = nullptr;
  QLineEdit* textb_passwort = nullptr;
  QPushButton* cb_start = nullptr;

 protected:
  // The three handlers wired to the form's own events.
  virtual bool Form1_Create() = 0;
  virtual bool Form1_Close() = 0;
  virtual bool Form1_Destroy() = 0;

  // The widget of a dialog item, to be taken over by its control member; null when missing.
  template <typename Control>
  Control* AttachControl(int item_id) {
    return qobject_cast<Control*>(items_[item_id].data());
  }
  // Moves the window to the centre of the work area, kept inside it.
  void CentreOnWorkArea();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void CreateItems(const DialogTemplate& dialog_template);
  void ProcessCloseMessage();

  std::map<int, QPointer<QWidget>> items_;
  bool has_window_ = false;
};

}  // namespace quastor::app

#pragma once

#include "odbc_call.h"
#include "odbc_driver.h"
#include "odbc_handle.h"
#include "os/encoded_text.h"
#include "os/system_library.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quastor::db {

class WQuery;

// The connection to the database through the ODBC driver manager. Failures are reported as
// false; nothing here shows a message or prints anything.
class WODBCTransaction {
 public:
  // SetUpODBC loads the driver manager library of that name: the system's, unless a test names
  // another.
  explicit WODBCTransaction(std::string driver_manager_library = os::kDriverManagerLibrary);
  WODBCTransaction(const WODBCTransaction&) = delete;
  WODBCTransaction& operator=(const WODBCTransaction&) = delete;
  // Detaches the bound queries, disconnects, frees the connection handle and gives up the
  // share of the environment.
  ~WODBCTransaction();

  // Loads the driver manager (once per process), acquires the shared environment and
  // allocates a connection handle. True when a connection handle exists.
  bool SetUpODBC();
  // SQL_ACCESS_MODE = SQL_MODE_READ_ONLY on the connection handle; false without one.
  bool SetAccessModeReadOnly();

  // The name as the driver manager or the registry listed it.
  void SetDataSourceName(os::AnsiText name) { data_source_name_ = std::move(name); }
  // User name and password are connect text (os/encoded_text.h): the locale's character set on
  // Linux, UTF-8 on Windows, where the connect passes them on in UTF-16.
  void SetUserID(os::ConnectText user) { user_id_ = std::move(user); }
  // The password held until the next one replaces it; the old one is erased then.
  void SetPassword(os::ConnectSecret password) { password_ = std::move(password); }
  void SetDriverCompletion(SQLUSMALLINT completion) { driver_completion_ = completion; }
  // How long the next Connect may wait for the server, in seconds (SQL_LOGIN_TIMEOUT); 0 lets
  // the driver wait as long as it likes, which is its default.
  void SetLoginTimeout(SQLUINTEGER seconds) { login_timeout_seconds_ = seconds; }
  SQLUINTEGER LoginTimeout() const { return login_timeout_seconds_; }
  const os::AnsiText& DataSourceName() const { return data_source_name_; }
  const os::ConnectText& UserID() const { return user_id_; }

  // SQLDriverConnect with UID=..;PWD=..;DSN=..; (see BuildConnectString), on Windows its wide
  // form (driver_connect.h). A failed attempt keeps the connection handle so that another
  // attempt can follow.
  bool Connect(SQLHWND owner_window = nullptr);
  // Closes and drops every bound query's statement, then SQLDisconnect. True without an
  // ODBC call when not connected.
  bool Disconnect();
  bool IsConnected() const { return connected_; }

  // One step of SQLDataSources on the shared environment (SQL_FETCH_FIRST when `first`,
  // else SQL_FETCH_NEXT). Replaces both texts only when it returns true.
  bool DataSources(std::string& name, std::string& description, bool first);

  bool HasDriver() const { return driver_ != nullptr; }
  bool HasConnectionHandle() const { return static_cast<bool>(connection_); }

  // The last ODBC call this object made and its return code (name empty before the first),
  // with what the driver said when it did not simply succeed. A driver manager that cannot be
  // loaded is recorded as the loading call (kLoadLibraryFunction) with the loader's words.
  std::string_view LastFunction() const { return last_call_.function; }
  SQLRETURN LastReturnCode() const { return last_call_.return_code; }
  const OdbcCallRecord& LastCall() const { return last_call_; }

  // --- for WQuery ---
  const std::shared_ptr<WODBCDriver>& driver() const { return driver_; }
  SQLHDBC connection_handle() const { return connection_.get(); }
  // The cursor type a query gets: SQL_CURSOR_STATIC when the driver offers static cursors
  // (asked once per connection), otherwise SQL_CURSOR_FORWARD_ONLY.
  SQLUINTEGER CursorTypeFor(SQLUINTEGER requested);
  void AttachQuery(WQuery& query);
  void DetachQuery(WQuery& query);

 private:
  void Release();
  const OdbcApi& api() const { return driver_->api(); }

  std::string driver_manager_library_;
  // In the order of acquisition, so that they go in reverse: the connection, then the share of
  // the environment, then the driver manager whose table frees both.
  std::shared_ptr<WODBCDriver> driver_;
  std::shared_ptr<const OdbcEnvironment> environment_;
  OdbcConnection connection_;
  bool connected_ = false;
  os::AnsiText data_source_name_{"BrimselN"};
  os::ConnectText user_id_{"dba"};
  os::ConnectSecret password_;
  SQLUSMALLINT driver_completion_ = SQL_DRIVER_NOPROMPT;
  SQLUINTEGER login_timeout_seconds_ = 0;
  std::vector<WQuery*> queries_;
  SQLINTEGER scroll_options_ = -1;  // -1: not asked yet on this connection
  OdbcCallRecord last_call_;
};

// Asks the driver to stop what the statement is doing now. Safe to call from another thread
// than the one waiting in the statement's call; records nothing. False when the driver manager
// has no SQLCancel or the driver refused.
bool CancelStatement(const OdbcApi& api, SQLHSTMT statement);

// "UID=<user>;PWD=<password>;DSN=<dsn>;". A value containing ';', '{' or '}' is enclosed in
// braces with every '}' inside it doubled; every other value goes in unchanged. It carries the
// password, so it is a Secret.
os::Secret BuildConnectString(std::string_view user, std::string_view password,
                              std::string_view dsn);

}  // namespace quastor::db

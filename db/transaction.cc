/*
 * Runs one ODBC connection from loading the driver manager to closing it: SetUpODBC acquires
 * driver, environment and connection handle in that order, Connect opens the handle, and Release
 * undoes it all in reverse. Connect calls SetUpODBC itself when no handle exists, then gives each
 * attached query a statement, which Disconnect drops before closing. Queries are held as plain
 * pointers, so one must be detached before it is destroyed.
 */
#include "transaction.h"

#include "driver_connect.h"
#include "query.h"

#include <algorithm>
#include <utility>

namespace quastor::db {
namespace {

constexpr SQLSMALLINT kDataSourceNameSize = 256;
constexpr SQLSMALLINT kDescriptionSize = 1024;

bool NeedsBraces(std::string_view value) {
  return value.find_first_of(";{}") != std::string_view::npos;
}

// Must count exactly what AppendAttribute writes, or the reserved size is wrong. PWD= with the
// value a}b gives 4 + 3 + 1 = 8, plus 2 braces and 1 doubled '}', 11 for PWD={a}}b};.
std::size_t AttributeLength(std::string_view keyword, std::string_view value) {
  std::size_t length = keyword.size() + value.size() + 1;
  if (NeedsBraces(value)) length += 2 + std::count(value.begin(), value.end(), '}');
  return length;
}

void AppendAttribute(os::Secret& out, std::string_view keyword, std::string_view value) {
  out.append(keyword);
  if (!NeedsBraces(value)) {
    out.append(value);
  } else {
    out.push_back('{');
    for (char c : value) {
      out.push_back(c);
      // A single '}' would end the value early, and the rest would be read as further attributes.
      if (c == '}') out.push_back('}');
    }
    out.push_back('}');
  }
  out.push_back(';');
}

// The scroll-option bit that offers a cursor type; 0 for a type no bit stands for.
SQLUINTEGER ScrollOptionFor(SQLUINTEGER cursor_type) {
  switch (cursor_type) {
    case SQL_CURSOR_STATIC:
      return SQL_SO_STATIC;
    case SQL_CURSOR_KEYSET_DRIVEN:
      return SQL_SO_KEYSET_DRIVEN;
    case SQL_CURSOR_DYNAMIC:
      return SQL_SO_DYNAMIC;
    default:
      return 0;
  }
}

}  // namespace

os::Secret BuildConnectString(std::string_view user, std::string_view password,
                              std::string_view dsn) {
  os::Secret out;
  // Sized once: growing would only cost the erasing of the smaller buffer.
  out.reserve(AttributeLength("UID=", user) + AttributeLength("PWD=", password) +
              AttributeLength("DSN=", dsn));
  AppendAttribute(out, "UID=", user);
  AppendAttribute(out, "PWD=", password);
  AppendAttribute(out, "DSN=", dsn);
  return out;
}

bool CancelStatement(const OdbcApi& api, SQLHSTMT statement) {
  // Goes straight to the table and not through CallOdbc, whose record the thread waiting in the
  // statement may be using at the same moment.
  if (api.Cancel == nullptr || statement == SQL_NULL_HSTMT) return false;
  return Succeeded(api.Cancel(statement));
}

WODBCTransaction::WODBCTransaction(std::string driver_manager_library)
    : driver_manager_library_(std::move(driver_manager_library)) {}

WODBCTransaction::~WODBCTransaction() {
  // Detach changes queries_, so walk a copy.
  const std::vector<WQuery*> bound = queries_;
  for (WQuery* query : bound) query->Detach();
  // A connected handle cannot be freed; the members free the rest in reverse order.
  Disconnect();
}

// The order matters: Disconnect and the handle's reset still need the driver's table, so driver_
// goes last.
void WODBCTransaction::Release() {
  Disconnect();
  connection_.Reset(last_call_);
  environment_.reset();
  driver_.reset();
}

bool WODBCTransaction::SetUpODBC() {
  Release();
  driver_ = WODBCDriver::Acquire(&last_call_, driver_manager_library_);
  if (!driver_) return false;
  environment_ = driver_->AcquireEnvironment(last_call_);
  if (!environment_) return false;
  connection_ = AllocateConnection(api(), last_call_, environment_->get());
  return static_cast<bool>(connection_);
}

bool WODBCTransaction::SetAccessModeReadOnly() {
  // The mode belongs to the handle: another SetUpODBC allocates a new one, and it has to be set
  // again.
  if (!driver_ || !connection_) return false;
  return Succeeded(CallOdbc<&OdbcApi::SetConnectOption>(api(), last_call_, connection_.get(),
                                                        SQLUSMALLINT{SQL_ACCESS_MODE},
                                                        SQLULEN{SQL_MODE_READ_ONLY}));
}

bool WODBCTransaction::Connect(SQLHWND owner_window) {
  if (!connection_ && !SetUpODBC()) return false;
  if (connected_) Disconnect();

  if (login_timeout_seconds_ != 0) {
    // A driver without the option keeps its own wait; the connect goes ahead all the same.
    CallOdbc<&OdbcApi::SetConnectOption>(api(), last_call_, connection_.get(),
                                         SQLUSMALLINT{SQL_LOGIN_TIMEOUT},
                                         SQLULEN{login_timeout_seconds_});
  }
  const ConnectRequest request{connection_.get(), owner_window,      user_id_,
                               password_,         data_source_name_, driver_completion_};
  if (!ConnectDriver(api(), last_call_, request)) return false;

  connected_ = true;
  // Statements can be allocated only on an open connection, so queries attached earlier get theirs
  // here.
  for (WQuery* query : queries_) query->AllocateStatement();
  return true;
}

bool WODBCTransaction::Disconnect() {
  if (!connected_) return true;
  // SQLDisconnect frees the connection's statements itself, which would leave the queries holding
  // dead handles.
  for (WQuery* query : queries_) query->DropStatement();
  const SQLRETURN rc = CallOdbc<&OdbcApi::Disconnect>(api(), last_call_, connection_.get());
  connected_ = false;
  // The next connect may reach another driver, so the cached answer must not outlive this
  // connection.
  scroll_options_ = -1;
  return Succeeded(rc);
}

bool WODBCTransaction::DataSources(std::string& name, std::string& description, bool first) {
  // The position in the list is kept with the environment handle, so a walk begins with first =
  // true and needs no open connection.
  if (!driver_ || !environment_) return false;
  SQLCHAR name_buffer[kDataSourceNameSize] = {};
  SQLCHAR description_buffer[kDescriptionSize] = {};
  const SQLRETURN rc = CallOdbc<&OdbcApi::DataSources>(
      api(), last_call_, environment_->get(),
      static_cast<SQLUSMALLINT>(first ? SQL_FETCH_FIRST : SQL_FETCH_NEXT), name_buffer,
      kDataSourceNameSize, static_cast<SQLSMALLINT*>(nullptr), description_buffer, kDescriptionSize,
      static_cast<SQLSMALLINT*>(nullptr));
  if (!Succeeded(rc)) return false;
  name.assign(reinterpret_cast<const char*>(name_buffer));
  description.assign(reinterpret_cast<const char*>(description_buffer));
  return true;
}

// With a driver mask of 17 (static 16, forward-only 1), a static request gives 17 & 16 = 16 and is
// kept, while keyset-driven gives 17 & 2 = 0 and falls back to forward-only.
SQLUINTEGER WODBCTransaction::CursorTypeFor(SQLUINTEGER requested) {
  const SQLUINTEGER option = ScrollOptionFor(requested);
  if (option == 0) return SQL_CURSOR_FORWARD_ONLY;
  if (scroll_options_ < 0) {
    SQLUINTEGER options = 0;
    const SQLRETURN rc = CallOdbc<&OdbcApi::GetInfo>(
        api(), last_call_, connection_.get(), SQLUSMALLINT{SQL_SCROLL_OPTIONS}, &options,
        SQLSMALLINT{sizeof options}, static_cast<SQLSMALLINT*>(nullptr));
    // A driver that cannot tell is asked no further on this connection.
    scroll_options_ = Succeeded(rc) ? static_cast<SQLINTEGER>(options) : 0;
  }
  return (static_cast<SQLUINTEGER>(scroll_options_) & option) != 0 ? requested
                                                                   : SQL_CURSOR_FORWARD_ONLY;
}

void WODBCTransaction::AttachQuery(WQuery& query) {
  if (std::find(queries_.begin(), queries_.end(), &query) == queries_.end()) {
    queries_.push_back(&query);
  }
}

// Erasing shifts the later entries, so this must not run inside a loop over queries_.
void WODBCTransaction::DetachQuery(WQuery& query) {
  queries_.erase(std::remove(queries_.begin(), queries_.end(), &query), queries_.end());
}

}  // namespace quastor::db

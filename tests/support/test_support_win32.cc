// The Windows side of the test support, for test programs run under Wine: folders under drive Z:
// (the host's root), so that the host's ODBC drivers reach them; the ODBC files that CTest
// names in the environment; and the set-up SQL through ODBC, since the host's psql cannot be
// started from here.

#include "tests/support/test_support.h"

#include "db/query.h"
#include "db/transaction.h"
#include "tests/support/test_support_platform.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <random>

namespace quastor::test {
namespace {

// Writes the failed call of a set-up step to stderr, as psql would its error.
void ReportFailure(const std::string& step, const db::OdbcCallRecord& call,
                   const std::string& sql) {
  std::cerr << "PgServer: " << step << " failed (" << call.function << ")";
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics) {
    std::cerr << "\n  " << diagnostic.sqlstate << ": " << diagnostic.message;
  }
  if (!sql.empty()) std::cerr << "\non:\n" << sql;
  std::cerr << "\n";
}

}  // namespace

namespace platform {

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string LocalPath(const std::string& host_path) {
  std::string path = "Z:" + host_path;
  for (char& c : path) c = c == '/' ? '\\' : c;
  return path;
}

std::vector<std::pair<std::string, std::string>> PostgresClientKeys() {
  return {{"ConnSettings", "SET client_encoding TO 'WIN" + std::to_string(GetACP()) + "'"}};
}

}  // namespace platform

// ---------------------------------------------------------------------------------------------

TempDir::TempDir() {
  static std::atomic<long> counter{0};
  // Process ids repeat between Wine prefixes that run at the same time, hence the random part;
  // a name that is taken all the same is skipped.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string host = "/tmp/quastor-test." + std::to_string(platform::ProcessId()) + "." +
                             std::to_string(++counter) + "." + std::to_string(random());
    const std::string local = platform::LocalPath(host);
    if (CreateDirectoryA(local.c_str(), nullptr)) {
      path_ = local;
      host_path_ = host;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

// ---------------------------------------------------------------------------------------------

OdbcSandbox::OdbcSandbox() {
  const char* system_folder = std::getenv("ODBCSYSINI");
  const char* user_ini = std::getenv("ODBCINI");
  if (system_folder == nullptr || user_ini == nullptr) {
    std::cerr << "OdbcSandbox: ODBCSYSINI and ODBCINI must name the test's own ODBC files (set "
                 "by CTest before wine starts)\n";
    return;
  }
  folder_ = platform::LocalPath(system_folder);
  system_ini_path_ = folder_ + "\\odbc.ini";
  user_ini_path_ = platform::LocalPath(user_ini);
  if (!WriteSystemIni({}) || !WriteUserIni({})) {
    std::cerr << "OdbcSandbox: cannot write the ODBC configuration in " << folder_ << "\n";
  }
}

// ---------------------------------------------------------------------------------------------

bool PgServer::Exec(const std::string& sql, const std::string& database) const {
  if (!ok_) {
    std::cerr << "PgServer: " << error_ << "\n";
    return false;
  }
  // A data source per database, as the superuser, read-write and in autocommit: CREATE and
  // DROP DATABASE then run outside a transaction block.
  const std::string dsn = "pgsetup_" + database;
  // The set-up SQL is written in UTF-8, so its data source keeps the driver's own encoding.
  DsnSection section = OdbcSandbox::PostgresDsn(dsn, *this, database);
  std::erase_if(section.keys, [](const auto& key) { return key.first == "ConnSettings"; });
  if (!OdbcSandbox::Instance().AddUserDsn(section)) {
    std::cerr << "PgServer: cannot write the data source " << dsn << "\n";
    return false;
  }
  db::WODBCTransaction connection;
  connection.SetUpODBC();
  connection.SetDataSourceName(os::AnsiText(dsn));
  connection.SetUserID(os::ConnectText(user()));
  connection.SetPassword(os::ConnectSecret(password()));
  if (!connection.Connect()) {
    ReportFailure("connecting to " + database, connection.LastCall(), "");
    return false;
  }
  // Not prepared: psqlODBC sends the whole batch in one SQLExecDirect, which the server runs as
  // one implicit transaction; a failing statement anywhere in it fails the call with its
  // SQLSTATE and leaves nothing of the batch behind.
  db::WQuery batch;
  batch.SetPrepare(false);
  batch.SetSQL(sql);
  batch.Bind(connection);
  if (!batch.Open()) {
    ReportFailure("the statements", batch.LastCall(), sql);
    return false;
  }
  return true;
}

std::string AsDelivered(const std::string& /*utf8*/, const std::string& cp1252) { return cp1252; }

}  // namespace quastor::test

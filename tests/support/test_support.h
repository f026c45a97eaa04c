#pragma once

// Shared helpers for Quastor's tests: temporary folders, environment variables, a private ODBC
// configuration per process, the throwaway PostgreSQL cluster and captured process output.
// Nothing here depends on GoogleTest, so QtTest programs can use it too. The platform pieces live
// in test_support_posix.cc and test_support_win32.cc; the Windows build (run under Wine) has no
// Qt and leaves out ScopedEnv, OutputCapture and ScopedLocale.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quastor::db {
class WODBCTransaction;
class WQuery;
}  // namespace quastor::db

namespace quastor::test {

// A fresh folder under /tmp, removed with everything in it on destruction. On Windows it is
// made under Z:\tmp, Wine's drive for the host's root, so that the host's ODBC drivers can reach
// it too.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept;
  TempDir& operator=(TempDir&& other) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be created.
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The folder as the host names it, for what is handed to an ODBC driver (a database file):
  // under Wine the drivers are the host's. The same as path() on Linux.
  const std::string& host_path() const { return host_path_; }
  std::string HostFile(const std::string& name) const { return host_path_ + "/" + name; }

 private:
  std::string path_;
  std::string host_path_;
};

// Sets (a value) or unsets (nullopt) an environment variable and restores the old state. Linux
// only: under Wine it would change only the Windows process's environment, which the host's
// driver manager and drivers never see.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_value_;
};

// Writes `content` to `path`, replacing the file; false on failure.
bool WriteFile(const std::string& path, const std::string& content);

// One data source section of an odbc.ini: its name and its keys in file order.
struct DsnSection {
  std::string name;
  std::vector<std::pair<std::string, std::string>> keys;
};

class PgServer;

// A private ODBC configuration for the whole process: a temp folder with its own odbcinst.ini
// ("PostgreSQL ANSI" and "SQLite3", without CommLog), a system odbc.ini there (ODBCSYSINI) and a
// user odbc.ini (ODBCINI). Instance() sets the variables; call it before the first ODBC call of
// the process, because unixODBC keeps the paths it found at its first call.
//
// On Windows the host's driver manager reads only the Unix environment that wine was started
// with, so the folder and the files are the ones that CTest names there (ODBCSYSINI with its
// odbcinst.ini, ODBCINI), reached through drive Z:.
//
// Rewriting the files within the process (unixODBC 2.3.11, found by experiment): the driver
// manager rereads odbc.ini on every SQLDataSources and every connect, so a rewritten user or
// system file counts from the next call on, even when it keeps its size and its modification
// second. Only the paths (ODBCINI, ODBCSYSINI) are fixed at the first call. One exception:
// psqlODBC keeps the settings of a data source name it has connected to once in the process;
// changing where an already used PostgreSQL data source points needs a new name.
class OdbcSandbox {
 public:
  static OdbcSandbox& Instance();

  const std::string& folder() const { return folder_; }
  std::string user_ini_path() const;
  std::string system_ini_path() const;

  // (Re)write the whole user or system odbc.ini with these sections, in this order.
  bool WriteUserIni(const std::vector<DsnSection>& sections);
  bool WriteSystemIni(const std::vector<DsnSection>& sections);
  // Adds a section to the user odbc.ini (replacing one of the same name) and rewrites it.
  bool AddUserDsn(const DsnSection& section);

  // A data source on the PostgreSQL server's database `database` through "PostgreSQL ANSI".
  static DsnSection PostgresDsn(const std::string& name, const PgServer& server,
                                const std::string& database);
  // A data source on a SQLite file (a host path) through "SQLite3"; the driver creates a missing
  // file only when `create_missing` is set (NoCreat=1 otherwise).
  static DsnSection SqliteDsn(const std::string& name, const std::string& file,
                              bool create_missing = false);

 private:
  // In the platform file: where the files are and how the driver manager learns of them.
  OdbcSandbox();
  std::optional<TempDir> own_folder_;  // where the sandbox makes its folder itself
  std::string folder_;
  std::string user_ini_path_;
  std::string system_ini_path_;
  std::vector<DsnSection> user_sections_;
};

// The throwaway cluster of the CTest fixture "postgres", found through the env file named by
// QUASTOR_TEST_PG_STATE (<state_dir>/env, a host path; read through Z: on Windows). When that file
// is missing, ok() is false and error() says why; tests that need the server must fail on that, not
// pass.
class PgServer {
 public:
  PgServer();
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  const std::string& host() const { return Get("PGHOST"); }  // the socket folder
  const std::string& port() const { return Get("PGPORT"); }
  const std::string& user() const { return Get("PGUSER"); }  // the superuser
  const std::string& password() const { return Get("PGPASSWORD"); }

  // Runs SQL in `database` as the superuser, stopping at the first error. True on success; what
  // went wrong goes to stderr. On Linux through psql, one statement after the other; on Windows,
  // which cannot start the host's psql, through ODBC in one call, all or nothing.
  // CREATE DATABASE and DROP DATABASE must come alone.
  bool Exec(const std::string& sql, const std::string& database = "postgres") const;
  // A fresh, empty database of this name (an old one of the same name is dropped first).
  bool CreateDatabase(const std::string& name) const;

 private:
  const std::string& Get(const std::string& key) const;
  bool ok_ = false;
  std::string error_;
  std::map<std::string, std::string> env_;
};

// A name that no other process running the tests uses: prefix, process id and a counter.
std::string UniqueName(const std::string& prefix);

// The throwaway MariaDB server of the CTest fixture "mariadb" (tests/support/mariadb_server.sh):
// the KEY=VALUE lines (MARIADB_SOCKET, MARIADB_USER, MARIADB_PASSWORD) of the env file in
// QUASTOR_TEST_MARIADB_STATE; empty when there is none.
std::map<std::string, std::string> MariaDbServerEnvironment();

// Of two spellings of one text, the one a PostgreSQL data source of the tests delivers: UTF-8
// on Linux (the tests' locale), code page 1252 on Windows (the ANSI code page the Windows tests
// run under; PostgresClientKeys asks the server for it).
std::string AsDelivered(const std::string& utf8, const std::string& cp1252);

// Both report queries as the login form sets them up (prepared, a static cursor, the two
// statements), bound to the connected `transaction` and opened. An Open that fails for a
// missing table leaves its query without rows, as in the program.
void OpenReportQueries(db::WODBCTransaction& transaction, db::WQuery& einstellungen,
                       db::WQuery& konfiguration);

// Captures what the process writes to its stdout and stderr file descriptors (C stdio,
// iostreams and direct writes alike) between construction and Finish(). POSIX only.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  // Restores the descriptors and returns everything written in between.
  std::string Finish();

 private:
  TempDir dir_;
  int saved_stdout_ = -1;
  int saved_stderr_ = -1;
  int capture_fd_ = -1;
};

// Switches the process locale as the program's start-up does (setlocale, then the code-page
// decision), and back on destruction. POSIX only.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* locale);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

}  // namespace quastor::test

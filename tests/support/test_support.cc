/*
 * Builds the fixtures the database tests stand on: temporary folders, ODBC data source files,
 * access to the PostgreSQL and MariaDB servers, and the two opened report queries. A test usually
 * gets the sandbox first, then creates a database through PgServer, registers a data source for it
 * with AddUserDsn and connects under that name. The sandbox is one object per process and
 * remembers the user sections last given to it, so data sources add up across tests. Server
 * details come from KEY=VALUE env files whose folders are named by environment variables.
 */
#include "tests/support/test_support.h"

#include "tests/support/test_support_platform.h"

#include "db/query.h"
#include "db/statements.h"
#include "db/transaction.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace quastor::test {
namespace {

std::string IniText(const std::vector<DsnSection>& sections) {
  std::ostringstream out;
  for (const DsnSection& section : sections) {
    out << '[' << section.name << "]\n";
    for (const auto& [key, value] : section.keys) out << key << '=' << value << '\n';
    out << '\n';
  }
  return out.str();
}

// A literal for an SQL identifier.
std::string QuoteIdentifier(const std::string& name) {
  // An embedded quote is doubled, so a"b becomes "a""b" and stays one identifier.
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TempDir::~TempDir() {
  // A moved-from folder has an empty path and owns nothing. The error_code overload reports a
  // failed removal there instead of throwing out of the destructor.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The exchange guarantees an empty source; a plain string move leaves its content unspecified, and
// the source's destructor could then remove the folder handed over.
TempDir::TempDir(TempDir&& other) noexcept
    : path_(std::exchange(other.path_, {})), host_path_(std::exchange(other.host_path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    // Takes over the current folder, which is removed when old leaves this block.
    TempDir old(std::move(*this));
    path_ = std::exchange(other.path_, {});
    host_path_ = std::exchange(other.host_path_, {});
  }
  return *this;
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a write that fails only at that point still shows in the stream
  // state tested next.
  out.close();
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------------------------

OdbcSandbox& OdbcSandbox::Instance() {
  static OdbcSandbox sandbox;
  return sandbox;
}

std::string OdbcSandbox::user_ini_path() const { return user_ini_path_; }

std::string OdbcSandbox::system_ini_path() const { return system_ini_path_; }

bool OdbcSandbox::WriteUserIni(const std::vector<DsnSection>& sections) {
  // Kept as the base to which the next AddUserDsn adds its section.
  user_sections_ = sections;
  return !user_ini_path_.empty() && WriteFile(user_ini_path_, IniText(sections));
}

bool OdbcSandbox::WriteSystemIni(const std::vector<DsnSection>& sections) {
  return !system_ini_path_.empty() && WriteFile(system_ini_path_, IniText(sections));
}

bool OdbcSandbox::AddUserDsn(const DsnSection& section) {
  std::vector<DsnSection> sections = user_sections_;
  // A section of the same name is dropped first, so the name stays unique; the replacement goes to
  // the end of the file.
  std::erase_if(sections, [&](const DsnSection& s) { return s.name == section.name; });
  sections.push_back(section);
  return WriteUserIni(sections);
}

DsnSection OdbcSandbox::PostgresDsn(const std::string& name, const PgServer& server,
                                    const std::string& database) {
  DsnSection section{name,
                     {{"Driver", "PostgreSQL ANSI"},
                      {"Servername", server.host()},
                      {"Port", server.port()},
                      {"Database", database}}};
  for (auto& key : platform::PostgresClientKeys()) section.keys.push_back(std::move(key));
  return section;
}

DsnSection OdbcSandbox::SqliteDsn(const std::string& name, const std::string& file,
                                  bool create_missing) {
  DsnSection section{name, {{"Driver", "SQLite3"}, {"Database", file}}};
  if (!create_missing) section.keys.emplace_back("NoCreat", "1");
  return section;
}

// ---------------------------------------------------------------------------------------------

PgServer::PgServer() {
  const char* state = std::getenv("QUASTOR_TEST_PG_STATE");
  if (state == nullptr || *state == '\0') {
    error_ =
        "QUASTOR_TEST_PG_STATE is not set: run this test through ctest, which starts the "
        "PostgreSQL fixture";
    return;
  }
  const std::string env_file = platform::LocalPath(state) + "/env";
  // Each early return below leaves ok_ false with the reason in error_.
  std::ifstream in(env_file);
  if (!in) {
    error_ = "The PostgreSQL fixture's " + env_file +
             " is missing: the cluster did not start (see the postgres_start test)";
    return;
  }
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    // Splits at the first equals sign, so PGPASSWORD=a=b yields the value a=b. Lines without one
    // are skipped.
    if (equals != std::string::npos) env_[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const char* key : {"PGHOST", "PGPORT", "PGUSER", "PGPASSWORD"}) {
    // The lookup inserts an empty entry for an absent key, so absent and empty values are refused
    // alike.
    if (env_[key].empty()) {
      error_ = env_file + " lacks " + key;
      return;
    }
  }
  ok_ = true;
}

const std::string& PgServer::Get(const std::string& key) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string empty;
  const auto it = env_.find(key);
  return it == env_.end() ? empty : it->second;
}

bool PgServer::CreateDatabase(const std::string& name) const {
  // Two commands: CREATE DATABASE cannot run inside a multi-statement transaction block.
  return Exec("DROP DATABASE IF EXISTS " + QuoteIdentifier(name) + " WITH (FORCE);") &&
         Exec("CREATE DATABASE " + QuoteIdentifier(name) + ";");
}

std::map<std::string, std::string> MariaDbServerEnvironment() {
  std::map<std::string, std::string> env;
  const char* state = std::getenv("QUASTOR_TEST_MARIADB_STATE");
  if (state == nullptr) return env;
  // If the file cannot be opened, the first getline fails and the map stays empty.
  std::ifstream in(std::string(state) + "/env");
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env;
}

std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  // The counter is shared by all prefixes and increments atomically: in process 1234, a first call
  // with "report" gives report_1234_1.
  return prefix + "_" + std::to_string(platform::ProcessId()) + "_" + std::to_string(++counter);
}

void OpenReportQueries(db::WODBCTransaction& transaction, db::WQuery& einstellungen,
                       db::WQuery& konfiguration) {
  // The pairs hold pointers, so the loop sets up the caller's own query objects.
  for (auto [query, sql] : {std::pair{&einstellungen, db::kEinstellungenSQL},
                            std::pair{&konfiguration, db::kKonfigurationSQL}}) {
    query->SetPrepare(true);
    query->SetCursorType(SQL_CURSOR_STATIC);
    query->SetSQL(sql);
    // Last: on a connected transaction the statement, with its cursor type, is made now.
    query->Bind(transaction);
    query->Open();
  }
}

}  // namespace quastor::test

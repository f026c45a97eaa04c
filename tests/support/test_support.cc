#include "tests/support/test_support.h"

#include "db/text.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace quastor::test {
namespace {

std::string MakeTempFolder() {
  std::string pattern = "/tmp/quastor-test.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string IniText(const std::vector<DsnSection>& sections) {
  std::ostringstream out;
  for (const DsnSection& section : sections) {
    out << '[' << section.name << "]\n";
    for (const auto& [key, value] : section.keys) out << key << '=' << value << '\n';
    out << '\n';
  }
  return out.str();
}

std::string OdbcInstText() {
  const std::string dir = QUASTOR_ODBC_DRIVER_DIR;
  return "[PostgreSQL ANSI]\n"
         "Description=PostgreSQL ODBC driver (ANSI version)\n"
         "Driver=" +
         dir +
         "/psqlodbca.so\n"
         "\n"
         "[SQLite3]\n"
         "Description=SQLite3 ODBC Driver\n"
         "Driver=" +
         dir + "/libsqlite3odbc.so\n";
}

std::string PsqlProgram() {
  const char* versioned = "/usr/lib/postgresql/15/bin/psql";
  return access(versioned, X_OK) == 0 ? versioned : "psql";
}

// A literal for an SQL identifier.
std::string QuoteIdentifier(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TempDir::TempDir() : path_(MakeTempFolder()) {}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  if (this != &other) {
    TempDir old(std::move(*this));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

// ---------------------------------------------------------------------------------------------

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = getenv(name_.c_str())) old_value_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_value_) {
    setenv(name_.c_str(), old_value_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

bool WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------------------------------------

OdbcSandbox& OdbcSandbox::Instance() {
  static OdbcSandbox sandbox;
  return sandbox;
}

OdbcSandbox::OdbcSandbox() {
  if (dir_.path().empty()) {
    std::cerr << "OdbcSandbox: cannot create a temporary folder\n";
    return;
  }
  if (!WriteFile(dir_.File("odbcinst.ini"), OdbcInstText()) || !WriteSystemIni({}) ||
      !WriteUserIni({})) {
    std::cerr << "OdbcSandbox: cannot write the ODBC configuration in " << dir_.path() << "\n";
  }
  setenv("ODBCSYSINI", dir_.path().c_str(), 1);
  setenv("ODBCINI", user_ini_path().c_str(), 1);
}

std::string OdbcSandbox::user_ini_path() const { return dir_.File("user-odbc.ini"); }

std::string OdbcSandbox::system_ini_path() const { return dir_.File("odbc.ini"); }

bool OdbcSandbox::WriteUserIni(const std::vector<DsnSection>& sections) {
  user_sections_ = sections;
  return WriteFile(user_ini_path(), IniText(sections));
}

bool OdbcSandbox::WriteSystemIni(const std::vector<DsnSection>& sections) {
  return WriteFile(system_ini_path(), IniText(sections));
}

bool OdbcSandbox::AddUserDsn(const DsnSection& section) {
  std::vector<DsnSection> sections = user_sections_;
  std::erase_if(sections, [&](const DsnSection& s) { return s.name == section.name; });
  sections.push_back(section);
  return WriteUserIni(sections);
}

DsnSection OdbcSandbox::PostgresDsn(const std::string& name, const PgServer& server,
                                    const std::string& database) {
  return {name,
          {{"Driver", "PostgreSQL ANSI"},
           {"Servername", server.host()},
           {"Port", server.port()},
           {"Database", database}}};
}

DsnSection OdbcSandbox::SqliteDsn(const std::string& name, const std::string& file,
                                  bool create_missing) {
  DsnSection section{name, {{"Driver", "SQLite3"}, {"Database", file}}};
  if (!create_missing) section.keys.emplace_back("NoCreat", "1");
  return section;
}

// ---------------------------------------------------------------------------------------------

PgServer::PgServer() {
  const char* state = getenv("QUASTOR_TEST_PG_STATE");
  if (state == nullptr || *state == '\0') {
    error_ =
        "QUASTOR_TEST_PG_STATE is not set: run this test through ctest, which starts the "
        "PostgreSQL fixture";
    return;
  }
  const std::string env_file = std::string(state) + "/env";
  std::ifstream in(env_file);
  if (!in) {
    error_ = "The PostgreSQL fixture's " + env_file +
             " is missing: the cluster did not start (see the postgres_start test)";
    return;
  }
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) env_[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const char* key : {"PGHOST", "PGPORT", "PGUSER", "PGPASSWORD"}) {
    if (env_[key].empty()) {
      error_ = env_file + " lacks " + key;
      return;
    }
  }
  ok_ = true;
}

const std::string& PgServer::Get(const std::string& key) const {
  static const std::string empty;
  const auto it = env_.find(key);
  return it == env_.end() ? empty : it->second;
}

bool PgServer::Exec(const std::string& sql, const std::string& database) const {
  if (!ok_) {
    std::cerr << "PgServer: " << error_ << "\n";
    return false;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [key, value] : env_) {
    environment.insert(QString::fromStdString(key), QString::fromStdString(value));
  }
  environment.insert("PGDATABASE", QString::fromStdString(database));
  QProcess psql;
  psql.setProcessEnvironment(environment);
  psql.start(QString::fromStdString(PsqlProgram()),
             {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", "-"});
  if (!psql.waitForStarted(-1)) {
    std::cerr << "PgServer: psql does not start\n";
    return false;
  }
  psql.write(QByteArray::fromStdString(sql));
  psql.closeWriteChannel();
  psql.waitForFinished(-1);
  const bool ok = psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
  if (!ok) {
    std::cerr << "PgServer: psql failed on:\n"
              << sql << "\n"
              << psql.readAllStandardError().toStdString() << "\n";
  }
  return ok;
}

bool PgServer::CreateDatabase(const std::string& name) const {
  // Two commands: CREATE DATABASE cannot run inside a multi-statement transaction block.
  return Exec("DROP DATABASE IF EXISTS " + QuoteIdentifier(name) + " WITH (FORCE);") &&
         Exec("CREATE DATABASE " + QuoteIdentifier(name) + ";");
}

std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  return prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

// ---------------------------------------------------------------------------------------------

OutputCapture::OutputCapture() {
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  capture_fd_ = open(dir_.File("output").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  saved_stdout_ = dup(STDOUT_FILENO);
  saved_stderr_ = dup(STDERR_FILENO);
  dup2(capture_fd_, STDOUT_FILENO);
  dup2(capture_fd_, STDERR_FILENO);
}

OutputCapture::~OutputCapture() { Finish(); }

std::string OutputCapture::Finish() {
  if (capture_fd_ < 0) return {};
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  dup2(saved_stdout_, STDOUT_FILENO);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stdout_);
  close(saved_stderr_);
  std::string captured;
  lseek(capture_fd_, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = read(capture_fd_, buffer, sizeof buffer)) > 0;) captured.append(buffer, n);
  close(capture_fd_);
  capture_fd_ = -1;
  return captured;
}

ScopedLocale::ScopedLocale(const char* locale) : old_(std::setlocale(LC_ALL, nullptr)) {
  ok_ = std::setlocale(LC_ALL, locale) != nullptr;
  db::DecideCodePage();
}

ScopedLocale::~ScopedLocale() {
  std::setlocale(LC_ALL, old_.c_str());
  db::DecideCodePage();
}

}  // namespace quastor::test

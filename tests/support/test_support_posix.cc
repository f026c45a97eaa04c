// The Linux side of the test support: folders and environment through POSIX calls, psql started
// through QProcess, and the process's output descriptors.

#include "tests/support/test_support.h"

#include "os/text.h"
#include "tests/support/test_support_platform.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <iostream>

namespace quastor::test {
namespace {

// mkdtemp overwrites the six X in place and creates the folder, so the pattern has to be a
// writable string. An empty result means that no folder was made; OdbcSandbox checks for it.
std::string MakeTempFolder() {
  std::string pattern = "/tmp/quastor-test.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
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

// When the versioned path is not executable, the bare name leaves the search to PATH.
std::string PsqlProgram() {
  const char* versioned = "/usr/lib/postgresql/15/bin/psql";
  return access(versioned, X_OK) == 0 ? versioned : "psql";
}

}  // namespace

namespace platform {

long ProcessId() { return static_cast<long>(getpid()); }

std::string LocalPath(const std::string& host_path) { return host_path; }

// Nothing to add here; the Win32 counterpart returns a ConnSettings entry that sets the client
// encoding to the ANSI code page.
std::vector<std::pair<std::string, std::string>> PostgresClientKeys() { return {}; }

}  // namespace platform

// ---------------------------------------------------------------------------------------------

TempDir::TempDir() : path_(MakeTempFolder()), host_path_(path_) {}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. An unset
  // variable leaves old_value_ empty, which keeps it apart from one set to an empty string.
  if (const char* old = getenv(name_.c_str())) old_value_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// Scopes on the same variable must end in reverse order, or an outer value is overwritten by an
// inner one.
ScopedEnv::~ScopedEnv() {
  if (old_value_) {
    setenv(name_.c_str(), old_value_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

// ---------------------------------------------------------------------------------------------

OdbcSandbox::OdbcSandbox() : own_folder_(std::in_place) {
  folder_ = own_folder_->path();
  if (folder_.empty()) {
    std::cerr << "OdbcSandbox: cannot create a temporary folder\n";
    return;
  }
  system_ini_path_ = own_folder_->File("odbc.ini");
  user_ini_path_ = own_folder_->File("user-odbc.ini");
  if (!WriteFile(own_folder_->File("odbcinst.ini"), OdbcInstText()) || !WriteSystemIni({}) ||
      !WriteUserIni({})) {
    std::cerr << "OdbcSandbox: cannot write the ODBC configuration in " << folder_ << "\n";
  }
  // unixODBC looks for odbcinst.ini and the system odbc.ini in ODBCSYSINI and takes ODBCINI as the
  // user's file, so both must be set before a test connects.
  setenv("ODBCSYSINI", folder_.c_str(), 1);
  setenv("ODBCINI", user_ini_path_.c_str(), 1);
}

// ---------------------------------------------------------------------------------------------

bool PgServer::Exec(const std::string& sql, const std::string& database) const {
  if (!ok_) {
    std::cerr << "PgServer: " << error_ << "\n";
    return false;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [key, value] : env_) {
    environment.insert(QString::fromStdString(key), QString::fromStdString(value));
  }
  // Inserted last, so the database argument wins over a PGDATABASE from env_ or from the inherited
  // environment.
  environment.insert("PGDATABASE", QString::fromStdString(database));
  QProcess psql;
  psql.setProcessEnvironment(environment);
  // -X keeps a user's psqlrc out. Without ON_ERROR_STOP psql would carry on after a failed
  // statement and still exit with 0. The SQL comes from standard input through "-f -".
  psql.start(QString::fromStdString(PsqlProgram()),
             {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-f", "-"});
  if (!psql.waitForStarted(-1)) {
    std::cerr << "PgServer: psql does not start\n";
    return false;
  }
  psql.write(QByteArray::fromStdString(sql));
  // psql reads until end of file; with the channel left open, the unlimited wait below would not
  // return.
  psql.closeWriteChannel();
  psql.waitForFinished(-1);
  // The exit code means something only after a normal exit, so a crash is ruled out first.
  const bool ok = psql.exitStatus() == QProcess::NormalExit && psql.exitCode() == 0;
  if (!ok) {
    std::cerr << "PgServer: psql failed on:\n"
              << sql << "\n"
              << psql.readAllStandardError().toStdString() << "\n";
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------

OutputCapture::OutputCapture() {
  // Text buffered before the capture must reach the old descriptors; flushed later, it would land
  // in the capture file.
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  capture_fd_ = open(dir_.File("output").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  saved_stdout_ = dup(STDOUT_FILENO);
  saved_stderr_ = dup(STDERR_FILENO);
  // Both descriptors share one open file and thus one offset, so stdout and stderr are appended in
  // the order written instead of overwriting each other.
  dup2(capture_fd_, STDOUT_FILENO);
  dup2(capture_fd_, STDERR_FILENO);
}

OutputCapture::~OutputCapture() { Finish(); }

// Restores the descriptors and returns what was captured. capture_fd_ is -1 afterwards, so a
// second call, such as the destructor's, returns an empty string.
std::string OutputCapture::Finish() {
  if (capture_fd_ < 0) return {};
  // Flushed while the descriptors still point at the file, or the last buffered output would miss
  // the capture.
  std::fflush(nullptr);
  std::cout.flush();
  std::cerr.flush();
  dup2(saved_stdout_, STDOUT_FILENO);
  dup2(saved_stderr_, STDERR_FILENO);
  close(saved_stdout_);
  close(saved_stderr_);
  std::string captured;
  // The writes left the shared offset at the end of the file; reading has to start at 0.
  lseek(capture_fd_, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = read(capture_fd_, buffer, sizeof buffer)) > 0;) captured.append(buffer, n);
  close(capture_fd_);
  capture_fd_ = -1;
  return captured;
}

// With nullptr setlocale only reports the current locale. The name is kept in old_ before the next
// call, which may overwrite the returned string.
ScopedLocale::ScopedLocale(const char* locale) : old_(std::setlocale(LC_ALL, nullptr)) {
  ok_ = std::setlocale(LC_ALL, locale) != nullptr;
  // The code page follows the locale, so it is decided again after each change, here and in the
  // destructor.
  os::DecideCodePage();
}

ScopedLocale::~ScopedLocale() {
  std::setlocale(LC_ALL, old_.c_str());
  os::DecideCodePage();
}

std::string AsDelivered(const std::string& utf8, const std::string& /*cp1252*/) { return utf8; }

}  // namespace quastor::test

/*
 * Gives tests a fresh SQLite or PostgreSQL database behind the Backend interface. Create registers
 * the data source and fills the connection fields, after which Prepare copies them into a
 * transaction without connecting. Changes go through Exec, which uses a separate setup connection
 * for SQLite and the server object for PostgreSQL, so the prepared transaction can stay read-only.
 */
#include "tests/db/backends.h"

#include "db/query.h"

namespace quastor::test {

void Backend::Prepare(db::WODBCTransaction& transaction) const {
  transaction.SetUpODBC();
  transaction.SetAccessModeReadOnly();
  transaction.SetDataSourceName(os::AnsiText(dsn_));
  transaction.SetUserID(os::ConnectText(user_));
  transaction.SetPassword(os::ConnectSecret(password_));
}

std::string LongText(std::size_t length) {
  std::string text(length, ' ');
  // Each run of 26 holds every letter once, as 7 and 26 share no factor, and i / 26 shifts the
  // next run by one letter: index 0 gives 'a', index 26 gives 'b'. The pattern repeats every 676
  // characters.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return text;
}

namespace {

class SqliteBackend : public Backend {
 public:
  bool Create() override {
    if (folder_.path().empty()) {
      error_ = "no temporary folder";
      return false;
    }
    dsn_ = UniqueName("sqlite");
    // The file is created by the first connection; the read-only tests later use NoCreat=1.
    const std::string file = folder_.HostFile("test.db");
    if (!OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::SqliteDsn(dsn_ + "_setup", file, true)) ||
        !OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::SqliteDsn(dsn_, file))) {
      error_ = "cannot write the user odbc.ini";
      return false;
    }
    // This connection has to come first: it creates the file that the data source without the
    // creating flag expects to find.
    setup_.SetUpODBC();
    setup_.SetDataSourceName(os::AnsiText(dsn_ + "_setup"));
    if (!setup_.Connect()) {
      error_ = "cannot create the SQLite database";
      return false;
    }
    return true;
  }

  // Through the ODBC layer itself: the SQLite library has no command-line tool in the build.
  bool Exec(const std::string& sql) override {
    db::WQuery statement;
    statement.SetPrepare(false);
    statement.SetSQL(sql);
    statement.Bind(setup_);
    return statement.Open();
  }

 private:
  // Declared before the connection, so the folder object outlives it.
  TempDir folder_;
  db::WODBCTransaction setup_;
};

class PostgresBackend : public Backend {
 public:
  bool Create() override {
    if (!server_.ok()) {
      error_ = server_.error();
      return false;
    }
    database_ = UniqueName("quastor");
    dsn_ = database_;
    user_ = server_.user();
    password_ = server_.password();
    if (!server_.CreateDatabase(database_)) {
      error_ = "cannot create database " + database_;
      return false;
    }
    if (!OdbcSandbox::Instance().AddUserDsn(OdbcSandbox::PostgresDsn(dsn_, server_, database_))) {
      error_ = "cannot write the user odbc.ini";
      return false;
    }
    return true;
  }

  bool Exec(const std::string& sql) override { return server_.Exec(sql, database_); }

  ~PostgresBackend() override {
    // The name is empty if Create stopped early. IF EXISTS covers a database that could not be
    // created, and FORCE ends sessions still connected to it.
    if (!database_.empty()) server_.Exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE);");
  }

 private:
  PgServer server_;
  std::string database_;
};

}  // namespace

std::unique_ptr<Backend> MakeSqliteBackend() { return std::make_unique<SqliteBackend>(); }
std::unique_ptr<Backend> MakePostgresBackend() { return std::make_unique<PostgresBackend>(); }

bool ConnectAndOpen(db::WODBCTransaction& transaction, db::WQuery& query, const std::string& sql) {
  query.SetCursorType(SQL_CURSOR_STATIC);
  query.SetSQL(sql);
  query.Bind(transaction);
  // Open is not tried when Connect fails.
  return transaction.Connect() && query.Open();
}

}  // namespace quastor::test

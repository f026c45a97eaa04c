#pragma once

// The two real databases the query tests run against, behind one interface: SQLite through the
// SQLite3 ODBC driver and the throwaway PostgreSQL cluster through psqlODBC. Each Create() gives
// a fresh, empty database with its own data source in the process's OdbcSandbox.

#include "db/query.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <memory>
#include <string>

namespace quastor::test {

class Backend {
 public:
  virtual ~Backend() = default;
  // A fresh database and a data source for it; false (with error()) when that fails.
  virtual bool Create() = 0;
  // Runs statements that change the database (never through the read-only transaction).
  virtual bool Exec(const std::string& sql) = 0;

  const std::string& dsn() const { return dsn_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  const std::string& error() const { return error_; }

  // A transaction set up as the program does it, pointed at this backend's data source.
  void Prepare(db::WODBCTransaction& transaction) const;

 protected:
  std::string dsn_;
  std::string user_;
  std::string password_;
  std::string error_;
};

std::unique_ptr<Backend> MakeSqliteBackend();
std::unique_ptr<Backend> MakePostgresBackend();

// Binds `query` with the static cursor and `sql` to the transaction, connects and opens it,
// as the program does; false when a step fails.
bool ConnectAndOpen(db::WODBCTransaction& transaction, db::WQuery& query, const std::string& sql);

// A text of `length` characters without a short period, so that a piece lost, doubled or
// shifted while reading it shows up.
std::string LongText(std::size_t length);

}  // namespace quastor::test

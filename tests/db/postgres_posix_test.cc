// PostgreSQL through psqlODBC, the cases that only Linux can run: they need the environment that
// the host's driver reads its locale from, and the process's output descriptors. Under Wine the
// driver sees only the environment wine was started with.

#include "db/query.h"
#include "db/transaction.h"
#include "tests/db/backends.h"

#include <gtest/gtest.h>

namespace quastor::test {
namespace {

class PostgresProcessTest : public testing::Test {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    ASSERT_TRUE(backend_->Create()) << backend_->error();
    backend_->Prepare(transaction_);
  }

  std::unique_ptr<Backend> backend_ = MakePostgresBackend();
  db::WODBCTransaction transaction_;
};

// psqlODBC (ANSI) asks the server for the character set of the locale that the environment
// names (it reads the variables, not the process's current locale) when it connects: a value
// that set cannot hold fails the statement.
TEST_F(PostgresProcessTest, TextTheSessionEncodingCannotHoldFailsOpen) {
  ASSERT_TRUE(backend_->Exec("CREATE TABLE t (v varchar(10)); INSERT INTO t VALUES ('5 €');"));
  ScopedEnv latin1("LC_ALL", "de_DE.ISO-8859-1");
  db::WQuery query;
  const bool opened = ConnectAndOpen(transaction_, query, "SELECT v FROM t");
  EXPECT_FALSE(opened);
  ASSERT_EQ(query.LastCall().diagnostics.size(), 1u);
  EXPECT_EQ(query.LastCall().diagnostics[0].sqlstate, "22P05");
  EXPECT_FALSE(query.OpenFailedForMissingTable());
}

TEST_F(PostgresProcessTest, FailedConnectionsPrintNothing) {
  transaction_.SetPassword(os::ConnectSecret(backend_->password() + "x"));
  OutputCapture capture;
  const bool wrong = transaction_.Connect();
  transaction_.SetDataSourceName(os::AnsiText("no_such_data_source"));
  transaction_.SetPassword(os::ConnectSecret(backend_->password()));
  const bool unknown_dsn = transaction_.Connect();
  const std::string printed = capture.Finish();

  EXPECT_FALSE(wrong);
  EXPECT_FALSE(unknown_dsn);
  EXPECT_EQ(printed, "") << "nothing may be printed on a failed connection";
}

}  // namespace
}  // namespace quastor::test

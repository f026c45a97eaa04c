// The connect of the Windows program under Wine, against the throwaway PostgreSQL (UTF-8)
// through Wine's ODBC32, the host's unixODBC and psqlODBC: user names and passwords outside ASCII.
//
// What SQLDriverConnectW changed, shown with the ANSI connect it replaced (a table without the
// wide entry point, as an old driver manager would be) next to it:
// - "pässwort" under code page 1252 went to the server as the ANSI byte 0xE4, and the server,
//   which had stored the password's UTF-8, refused it; in UTF-16 the driver manager hands the
//   driver what the server stored, and it logs in.
// - "hasło" cannot be written in code page 1252 at all: the ANSI connect refused it before the
//   driver was asked; in UTF-16 it logs in too.
//
// Found by experiment: a character beyond U+FFFF (a surrogate pair in UTF-16) does not reach the
// server intact through Wine's ODBC32 and the host's unixODBC, and the login is refused; so it is
// not among the cases. The program hands it over as UTF-16 as it does every other character.

#include "db/driver_connect.h"
#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace quastor::test {
namespace {

struct Login {
  const char* what;
  std::string user;  // connect text: UTF-8
  std::string password;
  bool ansi_connect_reaches_the_server;  // false: refused before the driver is asked
  bool ansi_connect_logs_in;
};

// What the driver said, for a failure's message.
std::string Said(const db::OdbcCallRecord& call) {
  std::string said;
  for (const db::OdbcDiagnostic& diagnostic : call.diagnostics)
    said += "\n  " + diagnostic.sqlstate + ": " + diagnostic.message;
  return said;
}

class ConnectWin32Test : public testing::Test {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    ASSERT_TRUE(server_.ok()) << server_.error();
    ASSERT_EQ(GetACP(), 1252u) << "the cases are written for code page 1252";
    database_ = UniqueName("quastor_connect");
    ASSERT_TRUE(server_.CreateDatabase(database_));
    ASSERT_TRUE(OdbcSandbox::Instance().AddUserDsn(
        OdbcSandbox::PostgresDsn(database_, server_, database_)));
  }
  void TearDown() override {
    for (const std::string& role : roles_) server_.Exec("DROP ROLE IF EXISTS \"" + role + "\";");
    server_.Exec("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE);");
  }

  // A role that may log in with `password`; the set-up SQL is UTF-8, as the server stores it.
  bool CreateRole(const std::string& role, const std::string& password) {
    roles_.push_back(role);
    return server_.Exec("CREATE ROLE \"" + role + "\" LOGIN PASSWORD '" + password + "';");
  }

  PgServer server_;
  std::string database_;
  std::vector<std::string> roles_;
};

TEST_F(ConnectWin32Test, NamesAndPasswordsOutsideAsciiLogInThroughTheWideConnect) {
  const Login logins[] = {
      {"umlaut in the password", UniqueName("rolle"), "p\xC3\xA4sswort", true, false},
      {"outside code page 1252", UniqueName("rolle"), "has\xC5\x82o", false, false},
      {"umlaut in the user name", UniqueName("j\xC3\xB6rg"), "geheim", true, false},
      {"ASCII, the ANSI connect as before", UniqueName("rolle"), "Ge;h{e}im 1", true, true},
  };
  for (const Login& login : logins) {
    ASSERT_TRUE(CreateRole(login.user, login.password)) << login.what;

    db::WODBCTransaction transaction;
    ASSERT_TRUE(transaction.SetUpODBC());
    ASSERT_NE(transaction.driver()->api().DriverConnectW, nullptr);
    transaction.SetDataSourceName(os::AnsiText(database_));
    transaction.SetUserID(os::ConnectText(login.user));
    transaction.SetPassword(os::ConnectSecret(login.password));
    EXPECT_TRUE(transaction.Connect()) << login.what << Said(transaction.LastCall());
    EXPECT_EQ(transaction.LastFunction(), "SQLDriverConnectW") << login.what;
    transaction.Disconnect();
    transaction.SetPassword(os::ConnectSecret(login.password + "x"));
    EXPECT_FALSE(transaction.Connect()) << login.what << ": a wrong password";
    EXPECT_TRUE(transaction.LastCall().HasSqlState("08001")) << login.what;

    // The same through the ANSI entry point only.
    db::OdbcApi ansi_only = transaction.driver()->api();
    ansi_only.DriverConnectW = nullptr;
    db::OdbcCallRecord record;
    const os::ConnectText user(login.user);
    const os::ConnectSecret password(os::Secret(login.password));
    const os::AnsiText data_source(database_);
    const db::ConnectRequest request{transaction.connection_handle(),
                                     nullptr,
                                     user,
                                     password,
                                     data_source,
                                     SQL_DRIVER_NOPROMPT};
    const bool connected = db::ConnectDriver(ansi_only, record, request);
    EXPECT_EQ(connected, login.ansi_connect_logs_in) << login.what;
    EXPECT_EQ(record.function, "SQLDriverConnect") << login.what;
    if (connected) ansi_only.Disconnect(transaction.connection_handle());
    if (!login.ansi_connect_reaches_the_server) {
      ASSERT_EQ(record.diagnostics.size(), 1u) << login.what;
      EXPECT_EQ(record.diagnostics[0].sqlstate, "") << login.what;
      EXPECT_NE(record.diagnostics[0].message.find("ANSI code page"), std::string::npos);
    } else if (!connected) {
      EXPECT_TRUE(record.HasSqlState("08001")) << login.what << ": refused by the server";
    }
  }
}

}  // namespace
}  // namespace quastor::test

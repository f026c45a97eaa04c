// The parts of the ODBC layer that need no database: the connect string, the transfer type
// table and the path taken when the driver manager library cannot be loaded.

#include "db/data_value.h"
#include "db/odbc_driver.h"
#include "db/odbc_log.h"
#include "db/query.h"
#include "db/transaction.h"
#include "os/system_library.h"
#include "tests/db/platform_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quastor::db {
namespace {

TEST(BuildConnectStringTest, PairsInOrderWithBracesWhereNeeded) {
  struct Case {
    const char* user;
    const char* password;
    const char* dsn;
    const char* expected;
  };
  const Case cases[] = {
      {"dba", "geheim", "brimseln", "UID=dba;PWD=geheim;DSN=brimseln;"},
      {"dba", "", "brimseln", "UID=dba;PWD=;DSN=brimseln;"},  // the keyword stays
      {"", "", "", "UID=;PWD=;DSN=;"},
      {"dba", "a;b", "brimseln", "UID=dba;PWD={a;b};DSN=brimseln;"},
      {"dba", "x}y", "brimseln", "UID=dba;PWD={x}}y};DSN=brimseln;"},
      {"dba", "{x}", "brimseln", "UID=dba;PWD={{x}}};DSN=brimseln;"},
      {"dba", "}}", "brimseln", "UID=dba;PWD={}}}}};DSN=brimseln;"},
      {"d;ba", "pw", "brim{seln", "UID={d;ba};PWD=pw;DSN={brim{seln};"},
      // '=', blanks and quotes need no braces.
      {"dba", " a=b 'c\" ", "brimsel.db", "UID=dba;PWD= a=b 'c\" ;DSN=brimsel.db;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildConnectString(c.user, c.password, c.dsn), c.expected)
        << "user " << c.user << ", password " << c.password << ", dsn " << c.dsn;
  }
}

TEST(DefaultTransferTypeTest, FollowsTheColumnTypeAndSign) {
  struct Case {
    SQLSMALLINT sql_type;
    bool is_unsigned;
    SQLSMALLINT expected;
  };
  const Case cases[] = {
      {SQL_CHAR, false, SQL_C_CHAR},
      {SQL_VARCHAR, true, SQL_C_CHAR},  // drivers call text columns unsigned
      {SQL_LONGVARCHAR, false, SQL_C_CHAR},
      {SQL_DECIMAL, false, SQL_C_CHAR},
      {SQL_NUMERIC, false, SQL_C_CHAR},
      {SQL_BIGINT, false, SQL_C_CHAR},
      {SQL_BIGINT, true, SQL_C_CHAR},
      {SQL_WCHAR, false, SQL_C_CHAR},
      {SQL_WLONGVARCHAR, false, SQL_C_CHAR},
      {SQL_GUID, false, SQL_C_CHAR},
      {1234, false, SQL_C_CHAR},  // a code nobody knows
      {SQL_BINARY, true, SQL_C_BINARY},
      {SQL_VARBINARY, false, SQL_C_BINARY},
      {SQL_LONGVARBINARY, false, SQL_C_BINARY},
      {SQL_INTEGER, false, SQL_C_SLONG},
      {SQL_INTEGER, true, SQL_C_ULONG},
      {SQL_SMALLINT, false, SQL_C_SSHORT},
      {SQL_SMALLINT, true, SQL_C_USHORT},
      {SQL_TINYINT, false, SQL_C_STINYINT},
      {SQL_TINYINT, true, SQL_C_UTINYINT},
      {SQL_BIT, true, SQL_C_BIT},
      {SQL_REAL, false, SQL_C_FLOAT},
      {SQL_FLOAT, false, SQL_C_DOUBLE},
      {SQL_DOUBLE, false, SQL_C_DOUBLE},
      {SQL_DATE, false, SQL_C_DATE},
      {SQL_TIME, false, SQL_C_TIME},
      {SQL_TIMESTAMP, false, SQL_C_TIMESTAMP},
      {SQL_TYPE_DATE, false, SQL_C_DATE},  // ODBC 3 codes 91, 92, 93
      {SQL_TYPE_TIME, false, SQL_C_TIME},
      {SQL_TYPE_TIMESTAMP, false, SQL_C_TIMESTAMP},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultTransferType(c.sql_type, c.is_unsigned), c.expected)
        << "SQL type " << c.sql_type << (c.is_unsigned ? " unsigned" : " signed");
  }
}

// Which failed SQLGetData empties one field and which makes the rows incomplete.
TEST(IsValueConversionFailureTest, OnlyClass22WithoutEncodingErrors) {
  struct Case {
    SQLRETURN return_code;
    std::vector<const char*> states;
    bool expected;
  };
  const Case cases[] = {
      {SQL_ERROR, {"22008"}, true},  // MariaDB: a TIME beyond 24 hours into SQL_C_TIME
      {SQL_ERROR, {"22003"}, true},  // numeric value out of range
      {SQL_ERROR, {"22018", "22007"}, true},
      {SQL_ERROR, {"22P05"}, false},  // PostgreSQL's encoding errors are the statement's
      {SQL_ERROR, {"22021"}, false},
      {SQL_ERROR, {"22003", "22P05"}, false},
      {SQL_ERROR, {"08S01"}, false},  // the connection is gone
      {SQL_ERROR, {"22003", "08S01"}, false},
      {SQL_ERROR, {"57P01"}, false},
      {SQL_ERROR, {"HY008"}, false},  // cancelled
      {SQL_ERROR, {"HY000"}, false},
      {SQL_ERROR, {}, false},  // a driver that says nothing
      {SQL_INVALID_HANDLE, {"22003"}, false},
  };
  for (const Case& c : cases) {
    OdbcCallRecord call;
    call.function = "SQLGetData";
    call.return_code = c.return_code;
    std::string states;
    for (const char* state : c.states) {
      call.diagnostics.push_back({state, 0, "message"});
      states.append(state).push_back(' ');
    }
    EXPECT_EQ(IsValueConversionFailure(call), c.expected)
        << "return code " << c.return_code << ", states " << states;
  }
}

// The name of a library that does not exist takes the real loading path to its failure.
TEST(MissingDriverManagerTest, EveryStepFailsQuietlyWithoutHandles) {
  EXPECT_EQ(WODBCDriver::Acquire(nullptr, test::kMissingDriverManager), nullptr);

  WODBCTransaction transaction(test::kMissingDriverManager);
  WQuery query;
  query.SetSQL("SELECT 1");
  query.Bind(transaction);

  EXPECT_FALSE(transaction.SetUpODBC());
  EXPECT_FALSE(transaction.HasDriver());
  EXPECT_FALSE(transaction.HasConnectionHandle());
  EXPECT_FALSE(transaction.SetAccessModeReadOnly());

  std::string name = "alt";
  std::string description = "alte Beschreibung";
  EXPECT_FALSE(transaction.DataSources(name, description, true));
  EXPECT_FALSE(transaction.DataSources(name, description, false));
  EXPECT_EQ(name, "alt");
  EXPECT_EQ(description, "alte Beschreibung");

  EXPECT_FALSE(transaction.Connect());
  EXPECT_FALSE(transaction.Connect()) << "a second attempt fails the same way";
  EXPECT_FALSE(transaction.IsConnected());
  EXPECT_TRUE(transaction.Disconnect());

  EXPECT_FALSE(query.HasStatement());
  EXPECT_FALSE(query.Open());
  EXPECT_FALSE(query.MoveFirst());
  EXPECT_FALSE(query.MoveNext());
  EXPECT_TRUE(IsEmpty(query.GetValue(1)));
  EXPECT_TRUE(query.Close());

  // Not one ODBC call was made; what the loader said is kept where the loading failed.
  EXPECT_EQ(transaction.LastFunction(), os::kLoadLibraryFunction);
  ASSERT_EQ(transaction.LastCall().diagnostics.size(), 1u);
  EXPECT_NE(transaction.LastCall().diagnostics[0].message.find(test::kMissingDriverManagerMessage),
            std::string::npos)
      << transaction.LastCall().diagnostics[0].message;
  EXPECT_EQ(query.LastFunction(), "");
}

// A library that loads but lacks the ODBC entry points: each call is a failed call that names
// the missing function, and is told to the sink.
TEST(MissingEntryPointTest, IsAFailedCallThatSaysWhichFunctionIsMissing) {
  std::vector<std::string> told;
  WODBCTransaction transaction(test::kLibraryWithoutOdbc);
  bool set_up = false;
  {
    const ScopedOdbcDiagnosticsSink listener([&](const OdbcCallRecord& call) {
      told.push_back(std::string(call.function) + ": " + call.diagnostics.at(0).message);
    });
    set_up = transaction.SetUpODBC();
  }

  EXPECT_FALSE(set_up);
  EXPECT_TRUE(transaction.HasDriver()) << "the library itself loads";
  EXPECT_EQ(transaction.LastFunction(), "SQLAllocEnv");
  EXPECT_EQ(transaction.LastReturnCode(), SQL_ERROR);
  EXPECT_EQ(told, std::vector<std::string>{
                      "SQLAllocEnv: SQLAllocEnv is missing in the ODBC driver manager"});
}

// A call that only says a value came in pieces (01004 with SQL_SUCCESS_WITH_INFO) is the normal
// read of a long value and stays out of the log; every other call is logged, one line per record.
TEST(OdbcLogLinesTest, LeavesOutOnlyTheCallsThatSayNothingButTruncated) {
  const OdbcDiagnostic truncated{"01004", 0, "String data, right truncated"};
  const OdbcDiagnostic other{"01S02", 7, "Option value changed"};
  const OdbcDiagnostic refused{"08001", 101, "refused"};
  struct Case {
    SQLRETURN return_code;
    std::vector<OdbcDiagnostic> diagnostics;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {SQL_SUCCESS_WITH_INFO, {truncated}, {}},
      {SQL_SUCCESS_WITH_INFO, {truncated, truncated}, {}},
      {SQL_SUCCESS_WITH_INFO,
       {truncated, other},
       {"SQLGetData: SQL_SUCCESS_WITH_INFO (1) [01004] native 0: String data, right truncated",
        "SQLGetData: SQL_SUCCESS_WITH_INFO (1) [01S02] native 7: Option value changed"}},
      {SQL_ERROR,
       {truncated},
       {"SQLGetData: SQL_ERROR (-1) [01004] native 0: String data, right truncated"}},
      {SQL_ERROR, {refused}, {"SQLGetData: SQL_ERROR (-1) [08001] native 101: refused"}},
      {SQL_SUCCESS_WITH_INFO, {}, {"SQLGetData: SQL_SUCCESS_WITH_INFO (1)"}},
  };
  for (const Case& c : cases) {
    const OdbcCallRecord call{"SQLGetData", c.return_code, c.diagnostics};
    EXPECT_EQ(OdbcLogLines(call), c.lines)
        << "return code " << c.return_code << ", " << c.diagnostics.size() << " records";
  }
}

}  // namespace
}  // namespace quastor::db

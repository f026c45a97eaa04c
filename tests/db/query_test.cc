// Query behaviour that SQLite and PostgreSQL share: one suite, instantiated for both drivers.
// Each test gets a fresh database with this table, and a connected read-only transaction.

#include "db/query.h"
#include "db/odbc_log.h"
#include "db/transaction.h"
#include "tests/db/backends.h"

#include <gtest/gtest.h>

#include <functional>

namespace quastor::test {
namespace {

using db::WDataValue;

struct BackendParam {
  const char* name;
  std::function<std::unique_ptr<Backend>()> make;
  // Whether the driver's SQLSTATE says that a table is missing (see each driver's tests).
  bool tells_missing_table;
};

void PrintTo(const BackendParam& param, std::ostream* out) { *out << param.name; }

std::string Text(const WDataValue& value) {
  const auto* text = std::get_if<db::WDVCharRef>(&value);
  return text ? text->text : "<not text>";
}

std::int32_t Int(const WDataValue& value) {
  const auto* number = std::get_if<db::WDVSLongRef>(&value);
  return number ? number->value : -99999;
}

class QueryTest : public testing::TestWithParam<BackendParam> {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    backend_ = GetParam().make();
    ASSERT_TRUE(backend_->Create()) << backend_->error();
    ASSERT_TRUE(backend_->Exec(
        "CREATE TABLE items (id integer, name varchar(20), note varchar(20), amount integer);"
        "INSERT INTO items VALUES (2, 'zwei', NULL, 20);"
        "INSERT INTO items VALUES (1, 'eins', 'erste', 10);"
        "INSERT INTO items VALUES (3, 'drei', 'dritte', 30);"));
    backend_->Prepare(transaction_);
    query_.SetCursorType(SQL_CURSOR_STATIC);
    query_.SetSQL("SELECT id, name, note, amount FROM items ORDER BY id");
    query_.Bind(transaction_);
    ASSERT_TRUE(transaction_.Connect());
  }

  std::unique_ptr<Backend> backend_;
  db::WODBCTransaction transaction_;
  db::WQuery query_;
};

TEST_P(QueryTest, ReadsRowsInOrderUntilTheEnd) {
  ASSERT_TRUE(query_.Open());
  EXPECT_EQ(query_.ColumnCount(), 4);
  std::vector<std::string> names;
  for (bool row = query_.MoveFirst(); row; row = query_.MoveNext()) {
    names.push_back(Text(query_.GetValue(2)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"eins", "zwei", "drei"}));
  // Past the end there is no current row, and the end stays the end.
  EXPECT_FALSE(query_.ReadFailed()) << "the end of the rows is no failure";
  EXPECT_TRUE(IsEmpty(query_.GetValue(1)));
  EXPECT_FALSE(query_.MoveNext());
  // The static cursor can go back to the first row.
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_EQ(Int(query_.GetValue(1)), 1);
}

TEST_P(QueryTest, ColumnsReadInAnyOrderGiveTheirOwnValues) {
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_EQ(Int(query_.GetValue(4)), 10);
  EXPECT_EQ(Text(query_.GetValue(3)), "erste");
  EXPECT_EQ(Text(query_.GetValue(2)), "eins");
  EXPECT_EQ(Int(query_.GetValue(1)), 1);
  // Asked again: the same value, not the next piece of the column.
  EXPECT_EQ(Text(query_.GetValue(2)), "eins");

  // The next row's values replace the previous row's.
  ASSERT_TRUE(query_.MoveNext());
  EXPECT_EQ(Text(query_.GetValue(2)), "zwei");
  EXPECT_EQ(Int(query_.GetValue(1)), 2);
}

TEST_P(QueryTest, NullIsEmptyForThatColumnOnly) {
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  ASSERT_TRUE(query_.MoveNext());  // id 2 has no note
  EXPECT_EQ(Int(query_.GetValue(4)), 20);
  EXPECT_TRUE(IsEmpty(query_.GetValue(3)));
  EXPECT_EQ(Text(query_.GetValue(2)), "zwei");
  // A NULL in one row leaves the same column of the next row alone.
  ASSERT_TRUE(query_.MoveNext());
  EXPECT_EQ(Text(query_.GetValue(3)), "dritte");
}

TEST_P(QueryTest, ValuesOutsideARowOrTheColumnsAreEmpty) {
  EXPECT_TRUE(IsEmpty(query_.GetValue(1))) << "not open";
  ASSERT_TRUE(query_.Open());
  EXPECT_TRUE(IsEmpty(query_.GetValue(1))) << "open, before the first row";
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_TRUE(IsEmpty(query_.GetValue(0)));
  EXPECT_TRUE(IsEmpty(query_.GetValue(5)));
  EXPECT_TRUE(IsEmpty(query_.GetValue(-1)));
  EXPECT_EQ(Int(query_.GetValue(1)), 1) << "the current row survives the bad requests";
}

TEST_P(QueryTest, MissingTableFailsOpenAndGivesNoRows) {
  query_.SetSQL("SELECT a, b FROM no_such_table");
  EXPECT_FALSE(query_.Open());
  EXPECT_EQ(query_.OpenFailedForMissingTable(), GetParam().tells_missing_table);
  EXPECT_FALSE(query_.IsOpen());
  EXPECT_TRUE(query_.HasStatement());
  EXPECT_FALSE(query_.MoveFirst());
  EXPECT_FALSE(query_.MoveNext());
  EXPECT_TRUE(IsEmpty(query_.GetValue(1)));
}

TEST_P(QueryTest, EmptyResultOpensWithoutRows) {
  query_.SetSQL("SELECT id, name FROM items WHERE name = 'keins'");
  ASSERT_TRUE(query_.Open());
  EXPECT_FALSE(query_.MoveFirst());
  EXPECT_TRUE(IsEmpty(query_.GetValue(1)));
}

TEST_P(QueryTest, LongTextArrivesWhole) {
  const std::string long_text = LongText(100'000);
  ASSERT_TRUE(
      backend_->Exec("CREATE TABLE memo (body text);"
                     "INSERT INTO memo VALUES ('" +
                     long_text +
                     "');"
                     "INSERT INTO memo VALUES ('kurz');"));
  query_.SetSQL("SELECT body FROM memo");
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  const std::string got = Text(query_.GetValue(1));
  EXPECT_EQ(got.size(), long_text.size());
  EXPECT_TRUE(got == long_text) << "the 100,000 characters differ";
  // The buffer grown for the long value must not leak into a shorter one.
  ASSERT_TRUE(query_.MoveNext());
  EXPECT_EQ(Text(query_.GetValue(1)), "kurz");
}

// A long value comes with 01004 on every piece but the last: the driver says so, and the log
// leaves those calls out.
TEST_P(QueryTest, PiecewiseReadOfALongValueLogsNothing) {
  ASSERT_TRUE(
      backend_->Exec("CREATE TABLE memo (body text);"
                     "INSERT INTO memo VALUES ('" +
                     LongText(10'000) + "');"));
  query_.SetSQL("SELECT body FROM memo");
  ASSERT_TRUE(query_.Open());
  bool truncation_told = false;
  std::vector<std::string> logged;
  bool moved = false;
  std::size_t length = 0;
  {
    const db::ScopedOdbcDiagnosticsSink listener([&](const db::OdbcCallRecord& call) {
      truncation_told = truncation_told || call.HasSqlState("01004");
      for (std::string& line : db::OdbcLogLines(call)) logged.push_back(std::move(line));
    });
    moved = query_.MoveFirst();
    length = Text(query_.GetValue(1)).size();
  }
  ASSERT_TRUE(moved);
  EXPECT_EQ(length, 10'000U);
  EXPECT_TRUE(truncation_told) << "the driver read the value in one piece";
  EXPECT_TRUE(logged.empty()) << logged.front();
}

// Lengths around the edges of the pieces a value is read in: each must arrive whole, and a
// short value after a long one must not keep the long one's tail.
TEST_P(QueryTest, TextsAroundPieceBoundariesArriveWhole) {
  const std::vector<std::size_t> lengths{0, 1, 254, 255, 256, 257, 510, 511, 512, 513, 1024, 3};
  std::string sql = "CREATE TABLE memo (n integer, body text);";
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    sql += "INSERT INTO memo VALUES (" + std::to_string(i) + ", '" + LongText(lengths[i]) + "');";
  }
  ASSERT_TRUE(backend_->Exec(sql));
  query_.SetSQL("SELECT body FROM memo ORDER BY n");
  ASSERT_TRUE(query_.Open());
  std::size_t row = 0;
  for (bool more = query_.MoveFirst(); more; more = query_.MoveNext(), ++row) {
    ASSERT_LT(row, lengths.size());
    const std::string got = Text(query_.GetValue(1));
    EXPECT_EQ(got.size(), lengths[row]) << "row " << row;
    EXPECT_TRUE(got == LongText(lengths[row])) << "row " << row;
  }
  EXPECT_EQ(row, lengths.size());
}

TEST_P(QueryTest, CloseAndDisconnectWithNothingToEndMakeNoOdbcCall) {
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.Close());
  EXPECT_EQ(query_.LastFunction(), "SQLFreeStmt");
  // A failed Open leaves a call other than SQLFreeStmt behind, so a further call would show.
  query_.SetSQL("SELECT id FROM no_such_table");
  ASSERT_FALSE(query_.Open());
  const std::string_view failed_function = query_.LastFunction();
  const SQLRETURN failed_code = query_.LastReturnCode();
  EXPECT_TRUE(query_.Close()) << "not open";
  EXPECT_EQ(query_.LastFunction(), failed_function);
  EXPECT_EQ(query_.LastReturnCode(), failed_code);

  ASSERT_TRUE(transaction_.Disconnect());
  EXPECT_EQ(transaction_.LastFunction(), "SQLDisconnect");
  const std::string_view query_last = query_.LastFunction();
  EXPECT_TRUE(transaction_.Disconnect()) << "already unconnected";
  EXPECT_TRUE(query_.Close());
  EXPECT_FALSE(query_.Open()) << "no statement after Disconnect";
  EXPECT_EQ(query_.LastFunction(), query_last);

  db::WODBCTransaction never_connected;
  never_connected.SetUpODBC();
  const std::string_view setup_call = never_connected.LastFunction();
  EXPECT_TRUE(never_connected.Disconnect());
  EXPECT_EQ(never_connected.LastFunction(), setup_call);
}

TEST_P(QueryTest, ReconnectingGivesAFreshStatementThatPreparesAgain) {
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  ASSERT_TRUE(transaction_.Disconnect());
  EXPECT_FALSE(transaction_.IsConnected());
  EXPECT_FALSE(query_.HasStatement());
  EXPECT_FALSE(query_.IsOpen());
  EXPECT_TRUE(transaction_.HasConnectionHandle());

  ASSERT_TRUE(transaction_.Connect());
  EXPECT_TRUE(query_.HasStatement());
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_EQ(Text(query_.GetValue(2)), "eins");

  // Connect while connected starts over on a new connection.
  ASSERT_TRUE(transaction_.Connect());
  EXPECT_FALSE(query_.IsOpen());
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_EQ(Int(query_.GetValue(1)), 1);
}

TEST_P(QueryTest, ReopeningRunsTheStatementAgain) {
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveFirst());
  ASSERT_TRUE(query_.MoveNext());
  ASSERT_TRUE(query_.Open()) << "open again without Close";
  ASSERT_TRUE(query_.MoveFirst());
  EXPECT_EQ(Int(query_.GetValue(1)), 1);
  ASSERT_TRUE(query_.Close());
  EXPECT_FALSE(query_.MoveFirst()) << "closed";
  ASSERT_TRUE(query_.Open());
  ASSERT_TRUE(query_.MoveNext()) << "the first row of a fresh result";
  EXPECT_EQ(Int(query_.GetValue(1)), 1);
}

TEST_P(QueryTest, QueryBoundToAConnectedTransactionGetsItsStatementAtOnce) {
  db::WQuery late;
  late.SetCursorType(SQL_CURSOR_STATIC);
  late.SetSQL("SELECT name FROM items WHERE id = 3");
  EXPECT_FALSE(late.Open()) << "not bound";
  late.Bind(transaction_);
  ASSERT_TRUE(late.HasStatement());
  ASSERT_TRUE(late.Open());
  ASSERT_TRUE(late.MoveFirst());
  EXPECT_EQ(Text(late.GetValue(1)), "drei");
  late.Detach();
  EXPECT_FALSE(late.HasStatement());
  EXPECT_FALSE(late.IsOpen());
  // The transaction no longer knows the detached query.
  ASSERT_TRUE(transaction_.Disconnect());
  ASSERT_TRUE(transaction_.Connect());
  EXPECT_FALSE(late.HasStatement());
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryTest,
                         testing::Values(BackendParam{"SQLite", MakeSqliteBackend, false},
                                         BackendParam{"PostgreSQL", MakePostgresBackend, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quastor::test

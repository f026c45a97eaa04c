// SQLite through the SQLite3 ODBC driver: how it reports its types, and its data source quirks.
//
// Quirks of the SQLite3 ODBC driver 0.9998 found by experiment:
// - Column types follow the declared type name: "tinyint unsigned" is SQL_TINYINT unsigned,
//   "integer unsigned" SQL_INTEGER unsigned, "real", "float" and "numeric" SQL_DOUBLE, "blob"
//   SQL_BINARY, "text" SQL_LONGVARCHAR, "bit" SQL_BIT; an unknown name is read as text.
// - A missing database file is created unless the data source says NoCreat=1.
// - Passwords are ignored; it offers a static cursor.
// - Every error of the SQLite library comes as S1000 (HY000 as the driver manager maps it for an
//   ODBC 2 application) with SQLite's own code as native error: a missing table ("no such
//   table", SQLPrepare, native 1) cannot be told from other failures by its SQLSTATE, so with
//   this driver it counts as a failure like any other.
// - A stored value that does not fit the column's declared type (text in a date or integer
//   column, a number too large for smallint) comes back as NULL with SQL_SUCCESS, not as a
//   failed SQLGetData.

#include "db/query.h"
#include "db/transaction.h"
#include "tests/db/backends.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quastor::test {
namespace {

class SqliteTest : public testing::Test {
 protected:
  void SetUp() override {
    OdbcSandbox::Instance();
    ASSERT_TRUE(backend_->Create()) << backend_->error();
    backend_->Prepare(transaction_);
  }

  std::unique_ptr<Backend> backend_ = MakeSqliteBackend();
  db::WODBCTransaction transaction_;
};

TEST_F(SqliteTest, EachTypeLandsInItsRepresentation) {
  ASSERT_TRUE(backend_->Exec(
      "CREATE TABLE t (i integer, iu integer unsigned, s smallint, su smallint unsigned,"
      "                ti tinyint, tu tinyint unsigned, bt bit, r real, dt date, tm time,"
      "                ts timestamp, b blob, c char(5), bi bigint, x whatever)"));
  ASSERT_TRUE(backend_->Exec(
      "INSERT INTO t VALUES (-7, 4000000000, -3, 65000, -2, 250, 1, 2.25, '2024-02-29',"
      "  '13:14:15', '2024-02-29 13:14:15', x'00ff10', 'ab', 9007199254740993, 'w')"));
  db::WQuery query;
  ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT * FROM t"));
  ASSERT_TRUE(query.MoveFirst());

  // Read from the last column to the first, as the report does.
  EXPECT_EQ(std::get<db::WDVCharRef>(query.GetValue(15)).text, "w");
  EXPECT_EQ(std::get<db::WDVCharRef>(query.GetValue(14)).text, "9007199254740993");
  EXPECT_EQ(std::get<db::WDVCharRef>(query.GetValue(13)).text, "ab");
  EXPECT_EQ(std::get<db::WDVBinaryRef>(query.GetValue(12)).bytes, std::string("\0\xff\x10", 3));
  const TIMESTAMP_STRUCT stamp = std::get<db::WDVTimeStampRef>(query.GetValue(11)).value;
  EXPECT_EQ(std::tie(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second),
            std::make_tuple(2024, 2, 29, 13, 14, 15));
  const TIME_STRUCT time = std::get<db::WDVTimeRef>(query.GetValue(10)).value;
  EXPECT_EQ(std::tie(time.hour, time.minute, time.second), std::make_tuple(13, 14, 15));
  const DATE_STRUCT date = std::get<db::WDVDateRef>(query.GetValue(9)).value;
  EXPECT_EQ(std::tie(date.year, date.month, date.day), std::make_tuple(2024, 2, 29));
  EXPECT_EQ(std::get<db::WDVDoubleRef>(query.GetValue(8)).value, 2.25);
  EXPECT_EQ(std::get<db::WDVBitRef>(query.GetValue(7)).value, 1);
  EXPECT_EQ(std::get<db::WDVUTinyIntRef>(query.GetValue(6)).value, 250);
  EXPECT_EQ(std::get<db::WDVSTinyIntRef>(query.GetValue(5)).value, -2);
  EXPECT_EQ(std::get<db::WDVUShortRef>(query.GetValue(4)).value, 65000);
  EXPECT_EQ(std::get<db::WDVSShortRef>(query.GetValue(3)).value, -3);
  EXPECT_EQ(std::get<db::WDVULongRef>(query.GetValue(2)).value, 4000000000u);
  EXPECT_EQ(std::get<db::WDVSLongRef>(query.GetValue(1)).value, -7);
}

TEST_F(SqliteTest, TextKeepsItsBytesUpToTheFirstNul) {
  ASSERT_TRUE(backend_->Exec("CREATE TABLE t (v varchar(20))"));
  ASSERT_TRUE(
      backend_->Exec("INSERT INTO t VALUES ('  Blanks  '), (''), ('vor' || char(0) || 'nach'),"
                     " ('Stra' || char(223) || 'e')"));
  db::WQuery query;
  ASSERT_TRUE(ConnectAndOpen(transaction_, query, "SELECT v FROM t"));
  std::vector<db::WDataValue> values;
  for (bool row = query.MoveFirst(); row; row = query.MoveNext())
    values.push_back(query.GetValue(1));
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(std::get<db::WDVCharRef>(values[0]).text, "  Blanks  ") << "nothing trimmed";
  EXPECT_EQ(std::get<db::WDVCharRef>(values[1]).text, "") << "empty, but not NULL";
  EXPECT_EQ(std::get<db::WDVCharRef>(values[2]).text, "vor");
  EXPECT_EQ(std::get<db::WDVCharRef>(values[3]).text,
            "Stra\xc3\x9f"
            "e")
      << "the driver's UTF-8";
}

TEST_F(SqliteTest, NoCreatKeepsAMissingFileMissing) {
  TempDir folder;
  OdbcSandbox::Instance().AddUserDsn(
      OdbcSandbox::SqliteDsn("sqlite_missing", folder.HostFile("missing.db")));
  transaction_.SetDataSourceName(os::AnsiText("sqlite_missing"));
  EXPECT_FALSE(transaction_.Connect());
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.db")));
}

}  // namespace
}  // namespace quastor::test

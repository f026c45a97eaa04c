// The data source list that the driver manager gives a transaction, read from the sandbox's
// user and system odbc.ini.

#include "db/transaction.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace quastor::test {
namespace {

using Listing = std::vector<std::pair<std::string, std::string>>;

// The flag is true for the first call only, which starts the list from its beginning; later calls
// move on until one returns false.
Listing ListAll(db::WODBCTransaction& transaction) {
  Listing listing;
  std::string name;
  std::string description;
  for (bool first = true; transaction.DataSources(name, description, first); first = false) {
    listing.emplace_back(name, description);
  }
  return listing;
}

// The sandbox is one object shared by the whole process, so both files are emptied before and
// after each test to keep entries from leaking into other tests.
class DataSourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    sandbox_.WriteUserIni({});
    sandbox_.WriteSystemIni({});
    ASSERT_TRUE(transaction_.SetUpODBC());
  }
  void TearDown() override {
    sandbox_.WriteUserIni({});
    sandbox_.WriteSystemIni({});
  }

  OdbcSandbox& sandbox_ = OdbcSandbox::Instance();
  db::WODBCTransaction transaction_;
};

// BrimselN stands in both files but is listed once, at its place among the user entries. The
// description is the Driver value as written, so even a driver that is not installed is listed.
TEST_F(DataSourcesTest, UserSourcesFirstThenSystemOnesEachNameOnce) {
  sandbox_.WriteUserIni(
      {{"BrimselN", {{"Driver", "SQLite3"}}}, {"Andere", {{"Driver", "PostgreSQL ANSI"}}}});
  sandbox_.WriteSystemIni({{"brimsel.db", {{"Driver", "SQLite3"}}},
                           {"BrimselN", {{"Driver", "SQLite3"}}},
                           {"OhneTreiber", {{"Driver", "Nirgends"}}}});
  EXPECT_EQ(ListAll(transaction_), (Listing{{"BrimselN", "SQLite3"},
                                            {"Andere", "PostgreSQL ANSI"},
                                            {"brimsel.db", "SQLite3"},
                                            {"OhneTreiber", "Nirgends"}}));
}

// The failing second call must leave the values of the first one in place, not clear them.
TEST_F(DataSourcesTest, TextsChangeOnlyWhenACallSucceeds) {
  sandbox_.WriteUserIni({{"Einzige", {{"Driver", "SQLite3"}}}});
  std::string name = "vorher";
  std::string description = "vorher";
  ASSERT_TRUE(transaction_.DataSources(name, description, true));
  EXPECT_EQ(name, "Einzige");
  EXPECT_FALSE(transaction_.DataSources(name, description, false)) << "end of the list";
  EXPECT_EQ(transaction_.LastReturnCode(), SQL_NO_DATA);
  EXPECT_EQ(name, "Einzige");
  EXPECT_EQ(description, "SQLite3");
}

// The name has 300 bytes, and its first 255 must arrive.
TEST_F(DataSourcesTest, LongNameArrivesCutTo255Bytes) {
  const std::string long_name(300, 'n');
  sandbox_.WriteUserIni({{long_name, {{"Driver", "SQLite3"}}}});
  std::string name;
  std::string description;
  // The driver manager reports the cut as SQL_SUCCESS_WITH_INFO, which still counts.
  ASSERT_TRUE(transaction_.DataSources(name, description, true));
  EXPECT_EQ(name, long_name.substr(0, 255));
}

// Erst and Dann have the same length, so neither the file size nor a time stamp in whole seconds
// reveals the change. The same transaction must still see it.
TEST_F(DataSourcesTest, RewrittenFileCountsFromTheNextCall) {
  sandbox_.WriteUserIni({{"Erst", {{"Driver", "SQLite3"}}}});
  EXPECT_EQ(ListAll(transaction_), (Listing{{"Erst", "SQLite3"}}));
  sandbox_.WriteUserIni({{"Dann", {{"Driver", "SQLite3"}}}});  // same size, same second
  EXPECT_EQ(ListAll(transaction_), (Listing{{"Dann", "SQLite3"}}));
}

}  // namespace
}  // namespace quastor::test

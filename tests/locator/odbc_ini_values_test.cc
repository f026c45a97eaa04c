// The registry layer's values and driver key on Linux: the odbc.ini and odbcinst.ini files.

#include "db/registry_key.h"
#include "db/registry_key_posix.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quastor::db {
namespace {

TEST(OdbcIniValue, KeyOfTheFirstSectionOfThatName) {
  const std::string text =
      "; a comment\n"
      "[Lager]\nDriver=Lagertreiber\n\n"
      "[BrimselN]\n"
      "# Driver=commented out\n"
      "Description = Brimsel = Kundendaten \r\n"
      "  driver\t=  PostgreSQL ANSI  \n"
      "Empty=\n"
      "no equals sign\n"
      "[brimseln]\nDriver=second section\n";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"BrimselN", "Driver", "PostgreSQL ANSI"},
      // Names in any case of their letters; the value after the first '=', trimmed.
      {"BRIMSELN", "DESCRIPTION", "Brimsel = Kundendaten"},
      {"Lager", "Driver", "Lagertreiber"},
      {"BrimselN", "Empty", ""},
      {"BrimselN", "Server", std::nullopt},
      {"BrimselN", "no equals sign", std::nullopt},
      {"Nirgends", "Driver", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OdbcIniValue(text, c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST(OdbcRegistryKey, DriversAndValuesFromTheFiles) {
  test::TempDir dir;
  test::ScopedEnv sys_ini("ODBCSYSINI", dir.path());
  test::ScopedEnv user_ini("ODBCINI", dir.File("user-odbc.ini"));
  ASSERT_TRUE(test::WriteFile(dir.File("odbcinst.ini"), "[PostgreSQL ANSI]\nDriver=/x.so\n"));
  ASSERT_TRUE(test::WriteFile(dir.File("user-odbc.ini"), "[BrimselN]\nDriver=PostgreSQL ANSI\n"));

  WRegistryKey key;
  // One ODBC world: the 32-bit view reads the same file.
  ASSERT_TRUE(key.Open(RegistryRoot::kLocalMachine, RegistryView::k32Bit, OdbcKey::kDrivers));
  EXPECT_TRUE(key.HasSubKey("postgresql ansi"));
  EXPECT_FALSE(key.HasSubKey("PostgreSQL Unicode"));
  // The drivers are the system's only.
  EXPECT_FALSE(key.Open(RegistryRoot::kCurrentUser, RegistryView::kOwn, OdbcKey::kDrivers));

  ASSERT_TRUE(key.Open(RegistryRoot::kCurrentUser, RegistryView::k64Bit, OdbcKey::kDataSources));
  std::string value = "left over";
  EXPECT_TRUE(key.ReadSubKeyString("brimseln", "Driver", value));
  EXPECT_EQ(value, "PostgreSQL ANSI");
  EXPECT_FALSE(key.ReadSubKeyString("BrimselN", "Server", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(key.ReadSubKeyString("Lager", "Driver", value));
}

}  // namespace
}  // namespace quastor::db

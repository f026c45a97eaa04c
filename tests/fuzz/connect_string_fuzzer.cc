// The connect string: whatever the user ID, password and data source name hold, reading the
// string back with the ODBC brace rules must give exactly those three values, in the order
// UID, PWD, DSN, each pair ended by ';' and nothing after the last one.

#include "db/transaction.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& connect_string) {
  std::fprintf(stderr, "%s in connect string [%s]\n", what, connect_string.c_str());
  std::abort();
}

// Reads "<keyword><value>;" at `pos`. A value that starts with '{' runs to the '}' that is not
// doubled, "}}" standing for one '}'; any other value runs to the next ';'.
std::optional<std::string> ReadAttribute(std::string_view text, std::size_t& pos,
                                         std::string_view keyword) {
  if (text.substr(pos, keyword.size()) != keyword) return std::nullopt;
  pos += keyword.size();
  std::string value;
  if (pos < text.size() && text[pos] == '{') {
    ++pos;
    for (;;) {
      if (pos >= text.size()) return std::nullopt;
      if (text[pos] == '}') {
        if (pos + 1 < text.size() && text[pos + 1] == '}') {
          value.push_back('}');
          pos += 2;
          continue;
        }
        ++pos;
        break;
      }
      value.push_back(text[pos++]);
    }
  } else {
    const std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) return std::nullopt;
    value.assign(text.substr(pos, end - pos));
    pos = end;
  }
  if (pos >= text.size() || text[pos] != ';') return std::nullopt;
  ++pos;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string user = provider.ConsumeRandomLengthString();
  const std::string password = provider.ConsumeRandomLengthString();
  const std::string dsn = provider.ConsumeRemainingBytesAsString();

  const quastor::os::Secret built = quastor::db::BuildConnectString(user, password, dsn);
  const std::string connect_string(built.view());

  std::size_t pos = 0;
  const auto read_user = ReadAttribute(connect_string, pos, "UID=");
  const auto read_password = read_user ? ReadAttribute(connect_string, pos, "PWD=") : std::nullopt;
  const auto read_dsn = read_password ? ReadAttribute(connect_string, pos, "DSN=") : std::nullopt;
  if (!read_dsn) Fail("an attribute does not parse", connect_string);
  if (pos != connect_string.size()) Fail("text after the last attribute", connect_string);
  if (*read_user != user) Fail("the user ID does not come back", connect_string);
  if (*read_password != password) Fail("the password does not come back", connect_string);
  if (*read_dsn != dsn) Fail("the data source name does not come back", connect_string);
  return 0;
}

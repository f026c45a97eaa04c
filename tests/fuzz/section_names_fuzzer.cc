// The odbc.ini reader against the plain reference of the driver manager's rules in
// reference.h: both must list the same names in the same order for every input.

#include "db/registry_key_posix.h"
#include "tests/fuzz/reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = quastor::db::OdbcIniSectionNames(text);
  const std::vector<std::string> expected = quastor::fuzz::ReferenceDataSourceNames(text);
  if (names != expected) {
    std::fprintf(stderr, "reader listed %zu names, the reference %zu\n", names.size(),
                 expected.size());
    for (std::size_t i = 0; i < names.size() || i < expected.size(); ++i) {
      std::fprintf(stderr, "  [%s] [%s]\n", i < names.size() ? names[i].c_str() : "-",
                   i < expected.size() ? expected[i].c_str() : "-");
    }
    std::abort();
  }
  return 0;
}

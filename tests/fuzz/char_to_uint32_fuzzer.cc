// The integer of a character value: CharToUInt32 must agree with the reference reading of the
// rule on every byte string, both in its value and in whether it calls the result exact.

#include "report/value_conversion.h"
#include "tests/fuzz/reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool exact = false;
  const std::uint32_t value = quastor::report::CharToUInt32(text, &exact);
  const quastor::fuzz::ReferenceInteger expected = quastor::fuzz::ReferenceCharToUInt32(text);
  if (value != expected.value || exact != expected.exact) {
    std::fprintf(stderr, "CharToUInt32 gave %u (exact %d), the rule gives %u (exact %d)\n", value,
                 exact, expected.value, expected.exact);
    std::abort();
  }
  return 0;
}

// The report lines of random column values of every representation. Each line must be what
// printf makes of the values with the report's formats ("%s;%s\n" and "%d;%s;%s;%d\n", the
// texts and integers of the values as the report's conversion table gives them, "%f" in the
// C locale), appended behind whatever the report already holds.

#include "report/report_text.h"
#include "tests/fuzz/reference.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace quastor::db;

// Ends the process with abort, which libFuzzer takes as a crash and answers by keeping the input.
// Both strings are printed up to their first NUL, so lines that differ only behind one look alike
// here.
[[noreturn]] void Fail(const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "line [%s]\nprintf gives [%s]\n", got.c_str(), expected.c_str());
  std::abort();
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats in two passes: the first vsnprintf writes nothing and returns the length, the second
// fills a string of exactly that size. No text is cut, not even "%f" of a huge double with some
// 300 digits.
std::string Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up its argument list, so the second pass needs a copy taken before
  // it.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // One byte more than the text, because vsnprintf also writes a NUL; the resize below drops it
  // again.
  std::string out(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, again);
  va_end(again);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Draws the kind first and then its content. Once the input is used up, the provider returns the
// lowest value of a range, so every further value is the empty one of case 0.
WDataValue ConsumeValue(FuzzedDataProvider& provider) {
  switch (provider.ConsumeIntegralInRange<int>(0, 14)) {
    case 0:
      return std::monostate{};
    case 1:
      return WDVCharRef{provider.ConsumeRandomLengthString(64)};
    case 2:
      return WDVBinaryRef{provider.ConsumeRandomLengthString(32)};
    case 3:
      return WDVSLongRef{provider.ConsumeIntegral<std::int32_t>()};
    case 4:
      return WDVULongRef{provider.ConsumeIntegral<std::uint32_t>()};
    case 5:
      return WDVSShortRef{provider.ConsumeIntegral<std::int16_t>()};
    case 6:
      return WDVUShortRef{provider.ConsumeIntegral<std::uint16_t>()};
    case 7:
      return WDVSTinyIntRef{provider.ConsumeIntegral<std::int8_t>()};
    case 8:
      return WDVUTinyIntRef{provider.ConsumeIntegral<std::uint8_t>()};
    case 9:
      return WDVBitRef{provider.ConsumeIntegral<std::uint8_t>()};
    case 10:  // any bit pattern: NaN, the infinities and -0 included
      return WDVFloatRef{std::bit_cast<float>(provider.ConsumeIntegral<std::uint32_t>())};
    case 11:
      return WDVDoubleRef{std::bit_cast<double>(provider.ConsumeIntegral<std::uint64_t>())};
    case 12:
      // The fields are not held to a calendar: month 0, day 65535 and negative years all occur.
      // Braced initializers are evaluated left to right, so the same input always fills the same
      // fields.
      return WDVDateRef{DATE_STRUCT{provider.ConsumeIntegral<SQLSMALLINT>(),
                                    provider.ConsumeIntegral<SQLUSMALLINT>(),
                                    provider.ConsumeIntegral<SQLUSMALLINT>()}};
    case 13:
      return WDVTimeRef{TIME_STRUCT{provider.ConsumeIntegral<SQLUSMALLINT>(),
                                    provider.ConsumeIntegral<SQLUSMALLINT>(),
                                    provider.ConsumeIntegral<SQLUSMALLINT>()}};
    default: {
      TIMESTAMP_STRUCT stamp{};
      stamp.year = provider.ConsumeIntegral<SQLSMALLINT>();
      stamp.month = provider.ConsumeIntegral<SQLUSMALLINT>();
      stamp.day = provider.ConsumeIntegral<SQLUSMALLINT>();
      stamp.hour = provider.ConsumeIntegral<SQLUSMALLINT>();
      stamp.minute = provider.ConsumeIntegral<SQLUSMALLINT>();
      stamp.second = provider.ConsumeIntegral<SQLUSMALLINT>();
      // ODBC's fraction counts billionths: 0 to 999999999.
      stamp.fraction = provider.ConsumeIntegralInRange<SQLUINTEGER>(0, 999999999);
      return WDVTimeStampRef{stamp};
    }
  }
}

// Each byte as two upper-case digits, the low four bits first.
std::string BinaryText(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    // Without the step through unsigned char, a signed char 0xF0 would widen to 0xFFFFFFF0 and its
    // high part would print as seven digits. As written, 0x1F gives "F1".
    const auto byte = static_cast<unsigned>(static_cast<unsigned char>(c));
    text += Printf("%X%X", byte & 0xFu, byte >> 4);
  }
  return text;
}

// The case numbers are the positions of the alternatives in WDataValue. If their order changes,
// std::get throws std::bad_variant_access on a mismatch, but cases that return a constant go wrong
// silently, so this switch and the one in ExpectedInteger must follow the type.
std::string ExpectedText(const WDataValue& value) {
  switch (value.index()) {
    case 0:
      return "";
    case 1:
      return std::get<WDVCharRef>(value).text;
    case 2:
      return BinaryText(std::get<WDVBinaryRef>(value).bytes);
    case 3:
      return Printf("%d", std::get<WDVSLongRef>(value).value);
    case 4:
      return Printf("%u", std::get<WDVULongRef>(value).value);
    case 5:
      return Printf("%d", std::get<WDVSShortRef>(value).value);
    case 6:
      return Printf("%d", std::get<WDVUShortRef>(value).value);
    case 7:
      return Printf("%d", std::get<WDVSTinyIntRef>(value).value);
    case 8:
      return Printf("%d", std::get<WDVUTinyIntRef>(value).value);
    case 9:
      return Printf("%d", std::get<WDVBitRef>(value).value);
    case 10:
      return Printf("%f", static_cast<double>(std::get<WDVFloatRef>(value).value));
    case 11:
      return Printf("%f", std::get<WDVDoubleRef>(value).value);
    case 12: {
      const DATE_STRUCT& d = std::get<WDVDateRef>(value).value;
      // The widths are minimums and count the sign: year -5 gives "-005", and month 65535 keeps
      // all five digits.
      return Printf("%04d-%02d-%02d", d.year, d.month, d.day);
    }
    case 13: {
      const TIME_STRUCT& t = std::get<WDVTimeRef>(value).value;
      return Printf("%02d:%02d:%02d", t.hour, t.minute, t.second);
    }
    default: {
      const TIMESTAMP_STRUCT& s = std::get<WDVTimeStampRef>(value).value;
      // Nine digits with leading zeros keep the fraction's place value: 5000 billionths print as
      // "000005000". The cast to int loses nothing, as ConsumeValue stays below 10^9.
      return Printf("%04d-%02d-%02d %02d:%02d:%02d.%09d", s.year, s.month, s.day, s.hour, s.minute,
                    s.second, static_cast<int>(s.fraction));
    }
  }
}

// Negative, NaN and infinite give 0; otherwise the integer part modulo 2^32.
std::uint32_t FloatingInteger(double value) {
  // Written as !(value >= 0) because every comparison with NaN is false, so NaN leaves here too.
  // -0.0 passes and ends as 0.
  if (!(value >= 0) || std::isinf(value)) return 0;
  const double whole = std::trunc(value);
  // The bound is 2^64; converting a larger double to uint64_t would be undefined. Below it, the
  // narrowing keeps the low 32 bits: 4294967301.5 gives 5.
  if (whole < 18446744073709551616.0)
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
  // Past 2^64 every double is a whole multiple of 2^12: split off the high part exactly.
  const double high = std::floor(std::ldexp(whole, -32));
  // Nothing is rounded, since ldexp only shifts the exponent. For 2^64 + 4096, high is 2^32 and
  // the difference 4096. From 2^84 on, doubles are multiples of 2^32 and the result is 0.
  return static_cast<std::uint32_t>(whole - std::ldexp(high, 32));
}

std::uint32_t ExpectedInteger(const WDataValue& value) {
  switch (value.index()) {
    case 1:
      return quastor::fuzz::ReferenceCharToUInt32(std::get<WDVCharRef>(value).text).value;
    case 3:
      return static_cast<std::uint32_t>(std::get<WDVSLongRef>(value).value);
    case 4:
      return std::get<WDVULongRef>(value).value;
    case 5:
      // Widened with its sign first, so -1 becomes 4294967295, which IntegerField turns back into
      // "-1".
      return static_cast<std::uint32_t>(std::int32_t{std::get<WDVSShortRef>(value).value});
    case 6:
      return std::get<WDVUShortRef>(value).value;
    case 7:
      return static_cast<std::uint32_t>(std::int32_t{std::get<WDVSTinyIntRef>(value).value});
    case 8:
      return std::get<WDVUTinyIntRef>(value).value;
    case 9:
      return std::get<WDVBitRef>(value).value;
    case 10:
      return FloatingInteger(std::get<WDVFloatRef>(value).value);
    case 11:
      return FloatingInteger(std::get<WDVDoubleRef>(value).value);
    default:  // empty, binary, date, time, timestamp
      return 0;
  }
}

std::string IntegerField(const WDataValue& value) {
  // Values from 2^31 up print as negative numbers: an unsigned 4294967295 gives "-1".
  return Printf("%d", static_cast<int>(static_cast<std::int32_t>(ExpectedInteger(value))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  // A random start of the line shows whether the report's functions append and leave the earlier
  // text alone.
  const std::string before = provider.ConsumeRandomLengthString(16);

  // One bit chooses which of the two line functions this input tests. Empty input takes the second
  // branch with four empty values, for which "0;;;0\n" is expected.
  if (provider.ConsumeBool()) {
    const WDataValue einstellung = ConsumeValue(provider);
    const WDataValue wert = ConsumeValue(provider);
    std::string line = before;
    quastor::report::AppendEinstellungLine(line, einstellung, wert);
    // "%s;%s\n" by concatenation: printf's "%s" would stop at a NUL inside a character value.
    const std::string expected =
        before + ExpectedText(einstellung) + ";" + ExpectedText(wert) + "\n";
    if (line != expected) Fail(line, expected);
  } else {
    const WDataValue bestell_nr = ConsumeValue(provider);
    const WDataValue installiert = ConsumeValue(provider);
    const WDataValue demo = ConsumeValue(provider);
    const WDataValue demo_anzahl = ConsumeValue(provider);
    std::string line = before;
    quastor::report::AppendKonfigurationLine(line, bestell_nr, installiert, demo, demo_anzahl);
    // The outer columns go through the integer conversion, the inner two through the text one: a
    // float 2.75 reads "2" outside and "2.750000" inside.
    const std::string expected = before + IntegerField(bestell_nr) + ";" +
                                 ExpectedText(installiert) + ";" + ExpectedText(demo) + ";" +
                                 IntegerField(demo_anzahl) + "\n";
    if (line != expected) Fail(line, expected);
  }
  return 0;
}

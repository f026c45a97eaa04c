#include "report/value_conversion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

namespace quastor::report {
namespace {

// "%d" of the unsigned integer of a value, as an integer field of the report shows it.
std::string IntegerField(const db::WDataValue& value, bool* exact = nullptr) {
  std::string field;
  AppendSignedDecimal(field, ValueToUInt32(value, exact));
  return field;
}

TEST(CharToUInt32, SpelledNumbers) {
  struct Row {
    std::string_view input;
    std::string_view field;  // "%d" of the result
    bool exact;
  };
  const Row rows[] = {
      {" 42 ", "42", true},
      {"0x1F", "31", true},
      {"0X1f", "31", true},
      {"017", "15", true},
      {"0", "0", true},
      {"+7", "7", true},
      {"-5", "-5", true},
      {" \t\n\v\f\r9", "9", true},
      {"3000000000", "-1294967296", true},
      {"4294967295", "-1", true},
      {"-4294967295", "1", true},  // minus negates modulo 2^32
      {"-0x10", "-16", true},
      {"0815", "0", false},         // octal: the 8 ends the number after the leading 0
      {"12ab", "12", false},        // the rest is ignored for the value
      {"42\t", "42", false},        // only blanks may follow an exact number
      {"4294967296", "-1", false},  // overflow clamps to 4294967295
      {"99999999999999999999999", "-1", false},
      {"-4294967296", "-1", false},  // clamped also after a minus sign
      {"0x", "0", false},            // prefix without hexadecimal digits
      {"abc", "0", false},
      {"- 5", "0", false},
      {"", "0", false},
  };
  for (const Row& row : rows) {
    bool exact = !row.exact;
    std::string field;
    AppendSignedDecimal(field, CharToUInt32(row.input, &exact));
    EXPECT_EQ(field, row.field) << "input: \"" << row.input << "\"";
    EXPECT_EQ(exact, row.exact) << "input: \"" << row.input << "\"";
    EXPECT_EQ(IntegerField(db::WDVCharRef{std::string(row.input)}), row.field)
        << "as a character value: \"" << row.input << "\"";
  }
}

TEST(ValueConversion, TextAndIntegerOfEveryRepresentation) {
  struct Row {
    const char* what;
    db::WDataValue value;
    std::string_view text;
    std::string_view field;  // "%d" of the unsigned integer
    bool integer_exact;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Row rows[] = {
      {"empty", std::monostate{}, "", "0", false},
      {"slong 4711", db::WDVSLongRef{4711}, "4711", "4711", true},
      {"slong -3", db::WDVSLongRef{-3}, "-3", "-3", false},
      {"ulong 3000000000", db::WDVULongRef{3000000000u}, "3000000000", "-1294967296", true},
      {"sshort -3", db::WDVSShortRef{-3}, "-3", "-3", false},
      {"ushort 65535", db::WDVUShortRef{65535}, "65535", "65535", true},
      {"stinyint -128", db::WDVSTinyIntRef{-128}, "-128", "-128", false},
      {"utinyint 200", db::WDVUTinyIntRef{200}, "200", "200", true},
      {"bit 0", db::WDVBitRef{0}, "0", "0", true},
      {"bit 1", db::WDVBitRef{1}, "1", "1", true},
      {"real 2.5", db::WDVFloatRef{2.5f}, "2.500000", "2", true},
      {"real 0.1", db::WDVFloatRef{0.1f}, "0.100000", "0", true},
      {"double -0.5", db::WDVDoubleRef{-0.5}, "-0.500000", "0", false},
      {"double 1/3", db::WDVDoubleRef{1.0 / 3}, "0.333333", "0", true},
      {"double 2^32+7", db::WDVDoubleRef{4294967303.0}, "4294967303.000000", "7", false},
      // 1e20 mod 2^32 = 1661992960 (python3 -c 'print(10**20 % 2**32)')
      {"double 1e20", db::WDVDoubleRef{1e20}, "100000000000000000000.000000", "1661992960", false},
      {"double nan", db::WDVDoubleRef{nan}, "nan", "0", false},
      {"double inf", db::WDVDoubleRef{inf}, "inf", "0", false},
      {"double -inf", db::WDVDoubleRef{-inf}, "-inf", "0", false},
      {"date", db::WDVDateRef{{2012, 3, 12}}, "2012-03-12", "0", false},
      {"date with a negative year", db::WDVDateRef{{-5, 1, 2}}, "-005-01-02", "0", false},
      {"time", db::WDVTimeRef{{7, 5, 0}}, "07:05:00", "0", false},
      {"timestamp", db::WDVTimeStampRef{{2012, 3, 12, 7, 5, 0, 500000000}},
       "2012-03-12 07:05:00.500000000", "0", false},
      {"timestamp, one billionth", db::WDVTimeStampRef{{99, 12, 31, 23, 59, 59, 1}},
       "0099-12-31 23:59:59.000000001", "0", false},
      {"binary 1F A0", db::WDVBinaryRef{"\x1F\xA0"}, "F10A", "0", false},
      {"binary 00 FF 5C", db::WDVBinaryRef{std::string("\x00\xFF\x5C", 3)}, "00FFC5", "0", false},
      {"binary without bytes", db::WDVBinaryRef{""}, "", "0", false},
      {"char J", db::WDVCharRef{"J"}, "J", "0", false},
      {"char(10) padded", db::WDVCharRef{"abc       "}, "abc       ", "0", false},
      {"char with ; and line ends", db::WDVCharRef{"a;b\r\nc"}, "a;b\r\nc", "0", false},
      {"char Latin-1", db::WDVCharRef{"K\xE4rnten"}, "K\xE4rnten", "0", false},
  };
  for (const Row& row : rows) {
    bool exact = !row.integer_exact;
    EXPECT_EQ(ValueToText(row.value), row.text) << row.what;
    EXPECT_EQ(IntegerField(row.value, &exact), row.field) << row.what;
    EXPECT_EQ(exact, row.integer_exact) << row.what;
  }
}

TEST(ValueConversion, LongTextIsKeptWhole) {
  const std::string long_text(100000, 'x');
  EXPECT_EQ(ValueToText(db::WDVCharRef{long_text}), long_text);
}

// The program runs under the user's locale (setlocale(LC_ALL, "")); a German LC_NUMERIC
// must not turn the point of "%f" into a comma. The Linux build compiles de_DE.UTF-8 into
// LOCPATH; Windows names the German locale its own way; without either the test still runs
// under C.UTF-8.
TEST(ValueConversion, FloatTextKeepsThePointUnderAGermanLocale) {
  const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (locale == nullptr) locale = std::setlocale(LC_ALL, "German_Germany.1252");
  if (locale == nullptr) {
    locale = std::setlocale(LC_ALL, "C.UTF-8");
    ASSERT_NE(locale, nullptr) << "neither de_DE.UTF-8 nor C.UTF-8 is available";
  } else {
    char printed[32];
    std::snprintf(printed, sizeof printed, "%f", 2.5);
    ASSERT_STREQ(printed, "2,500000") << "the German locale is not in force";
  }
  EXPECT_EQ(ValueToText(db::WDVFloatRef{2.5f}), "2.500000") << "locale " << locale;
  EXPECT_EQ(ValueToText(db::WDVDoubleRef{-1234567.25}), "-1234567.250000") << "locale " << locale;
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quastor::report

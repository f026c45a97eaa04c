#pragma once

#include "db/data_value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quastor::report {

// The text of a column value as the report writes it ("%d", "%u", "%f", dates, binary as two
// hexadecimal digits per byte, low four bits first). Empty value: the empty text.
// `exact`, when given, tells whether the conversion was exact: true for every value but the
// empty one.
std::string ValueToText(const db::WDataValue& value, bool* exact = nullptr);

// The unsigned 32-bit integer of a column value. Empty value, dates, times and binary: 0.
// Floating-point values: negative, NaN and infinite give 0, others their integer part modulo
// 2^32. `exact` is false for those that are reduced, clamped or have no integer, and for
// negative signed integers.
uint32_t ValueToUInt32(const db::WDataValue& value, bool* exact = nullptr);

// The integer a character value spells: white space, sign, 0x/0 base prefixes, clamped at
// 4294967295 (also after a minus sign), negation modulo 2^32.
uint32_t CharToUInt32(std::string_view text, bool* exact = nullptr);

// Appends the 32 bits as a signed decimal number, as "%d" prints them.
void AppendSignedDecimal(std::string& out, uint32_t value);

}  // namespace quastor::report

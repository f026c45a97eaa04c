#pragma once

#include "odbc_headers.h"

#include <cstdint>
#include <string>
#include <variant>

namespace quastor::db {

// One representation per ODBC transfer type that a column's SQL type selects.
struct WDVCharRef {
  std::string text;  // the bytes the driver delivered for SQL_C_CHAR, up to the first NUL
};
struct WDVBinaryRef {
  std::string bytes;
};
struct WDVSLongRef {
  std::int32_t value;
};
struct WDVULongRef {
  std::uint32_t value;
};
struct WDVSShortRef {
  std::int16_t value;
};
struct WDVUShortRef {
  std::uint16_t value;
};
struct WDVSTinyIntRef {
  std::int8_t value;
};
struct WDVUTinyIntRef {
  std::uint8_t value;
};
struct WDVBitRef {
  std::uint8_t value;
};
struct WDVFloatRef {
  float value;
};
struct WDVDoubleRef {
  double value;
};
struct WDVDateRef {
  DATE_STRUCT value;
};
struct WDVTimeRef {
  TIME_STRUCT value;
};
struct WDVTimeStampRef {
  TIMESTAMP_STRUCT value;
};

// A column value: empty (NULL, no current row, failed fetch) or one representation.
using WDataValue =
    std::variant<std::monostate, WDVCharRef, WDVBinaryRef, WDVSLongRef, WDVULongRef, WDVSShortRef,
                 WDVUShortRef, WDVSTinyIntRef, WDVUTinyIntRef, WDVBitRef, WDVFloatRef, WDVDoubleRef,
                 WDVDateRef, WDVTimeRef, WDVTimeStampRef>;

inline bool IsEmpty(const WDataValue& value) {
  return std::holds_alternative<std::monostate>(value);
}

// The transfer type that SQL_C_DEFAULT selects for a column's SQL type and unsigned attribute.
// ODBC 3 date/time codes count as their ODBC 2 counterparts.
SQLSMALLINT DefaultTransferType(SQLSMALLINT sql_type, bool is_unsigned);

}  // namespace quastor::db

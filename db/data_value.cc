/*
 * Maps a column's SQL type code, in one switch without state or failure path, to the C type its
 * value is fetched in; is_unsigned matters only for the three integer cases.
 */
#include "data_value.h"

namespace quastor::db {

SQLSMALLINT DefaultTransferType(SQLSMALLINT sql_type, bool is_unsigned) {
  switch (sql_type) {
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return SQL_C_BINARY;
    case SQL_INTEGER:
      return is_unsigned ? SQL_C_ULONG : SQL_C_SLONG;
    case SQL_SMALLINT:
      return is_unsigned ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_TINYINT:
      return is_unsigned ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_BIT:
      return SQL_C_BIT;
    case SQL_REAL:
      return SQL_C_FLOAT;
    // ODBC's SQL_FLOAT is double precision, so it shares the case of SQL_DOUBLE; SQL_REAL is the
    // single-precision type.
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return SQL_C_DOUBLE;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return SQL_C_DATE;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return SQL_C_TIME;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      return SQL_C_TIMESTAMP;
    default:
      // Character types, DECIMAL, NUMERIC, BIGINT and every code without its own row: the
      // driver's character form.
      return SQL_C_CHAR;
  }
}

}  // namespace quastor::db

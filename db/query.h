#pragma once

#include "data_value.h"
#include "odbc_call.h"
#include "odbc_driver.h"
#include "odbc_handle.h"

#include <string>
#include <string_view>
#include <vector>

namespace quastor::db {

class WODBCTransaction;

// One SQL statement read row by row through the transaction it is bound to.
// Failures are false or the empty value; nothing here shows a message.
class WQuery {
 public:
  WQuery() = default;
  WQuery(const WQuery&) = delete;
  WQuery& operator=(const WQuery&) = delete;
  ~WQuery();  // detaches

  // Binds the query to the transaction; a connected transaction gives it its statement now.
  void Bind(WODBCTransaction& transaction);
  // Closes the query, drops its statement and leaves the transaction's list.
  void Detach();

  // true: Open prepares (SQLPrepare) once and executes; false: SQLExecDirect each time.
  void SetPrepare(bool prepare) { prepare_ = prepare; }
  void SetCursorType(SQLUINTEGER cursor_type) { requested_cursor_type_ = cursor_type; }
  void SetSQL(std::string sql) { sql_ = std::move(sql); }
  const std::string& SQL() const { return sql_; }

  // Prepares (when not prepared) and executes; describes the result columns.
  bool Open();
  // True when the last Open failed because the statement's table does not exist, as the
  // driver's SQLSTATE says (see IsMissingTableState); false after any other failure or success.
  bool OpenFailedForMissingTable() const { return open_failed_for_missing_table_; }
  // SQLFreeStmt(SQL_CLOSE); true at once when not open.
  bool Close();
  // SQLExtendedFetch, one row: SQL_FETCH_FIRST / SQL_FETCH_NEXT. False both at the end of the
  // rows and when the fetch fails; ReadFailed() tells the two apart.
  bool MoveFirst();
  bool MoveNext();
  // True when, since the last Open, a fetch failed with anything but SQL_NO_DATA or a value
  // could not be read for another reason than its conversion (see IsValueConversionFailure):
  // the rows seen are not all.
  bool ReadFailed() const { return read_failed_; }
  // The column's value in the current row (column counted from 1), in the transfer type that
  // SQL_C_DEFAULT selects; empty for NULL, no current row, a bad column number, a failed
  // fetch or a value the driver could not convert. Columns may be asked for in any order. Another
  // transfer type than SQL_C_DEFAULT counts only when the column has not been read from the current
  // row yet. The reference stays valid until the query moves to another row or closes.
  const WDataValue& GetValue(int column, SQLSMALLINT c_type = SQL_C_DEFAULT) {
    // A column already read from this row is at hand: next_column_ is past 1 only while a
    // fetched row is current.
    if (column >= 1 && column < next_column_) return values_[static_cast<std::size_t>(column - 1)];
    return ReadValue(column, c_type);
  }

  bool IsOpen() const { return open_; }
  bool HasStatement() const { return static_cast<bool>(statement_); }
  // The statement handle while the query has one, for asking the driver from another thread to
  // cancel what the statement is doing (SQLCancel is the one call ODBC allows for that).
  SQLHSTMT statement_handle() const { return statement_.get(); }
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // The cursor type in force on the statement (after the driver had its say).
  SQLUINTEGER CursorType() const { return cursor_type_; }

  std::string_view LastFunction() const { return last_call_.function; }
  SQLRETURN LastReturnCode() const { return last_call_.return_code; }
  // The last call with what the driver said when it did not simply succeed.
  const OdbcCallRecord& LastCall() const { return last_call_; }

  // --- for WODBCTransaction ---
  void AllocateStatement();
  void DropStatement();

 private:
  struct Column {
    SQLSMALLINT sql_type = 0;
    bool is_unsigned = false;
    SQLSMALLINT default_transfer_type = SQL_C_CHAR;  // what SQL_C_DEFAULT selects
  };
  bool Fetch(SQLUSMALLINT direction);
  bool Execute();
  void DescribeColumns();
  void ForgetResult();
  const WDataValue& ReadValue(int column, SQLSMALLINT c_type);
  // Reads the current row's columns from the first unread one up to `column`.
  void ReadColumnsUpTo(int column, SQLSMALLINT c_type);
  void ReadColumn(int column, SQLSMALLINT c_type, WDataValue& value);
  template <typename Ref>
  void ReadFixed(int column, SQLSMALLINT c_type, WDataValue& value);
  void ReadWhole(int column, SQLSMALLINT c_type, WDataValue& value);
  void NoteFailedValue();
  bool GetDataInPieces(int column, SQLSMALLINT c_type, std::string& out);
  bool GetRemainingPieces(int column, SQLSMALLINT c_type, SQLRETURN rc, SQLLEN indicator,
                          char* first_piece, std::string& out);
  const OdbcApi& api() const;

  WODBCTransaction* transaction_ = nullptr;
  OdbcStatement statement_;
  std::string sql_;
  bool prepare_ = true;
  bool prepared_ = false;
  bool open_ = false;
  bool has_row_ = false;
  bool open_failed_for_missing_table_ = false;
  bool read_failed_ = false;
  SQLUINTEGER requested_cursor_type_ = SQL_CURSOR_FORWARD_ONLY;
  SQLUINTEGER cursor_type_ = SQL_CURSOR_FORWARD_ONLY;
  std::vector<Column> columns_;
  // The current row's values. Many drivers refuse SQLGetData on a lower column after a higher
  // one, so a row is read in ascending order: columns below next_column_ are in values_.
  // The slots outlive the row, so that a character value reuses its buffer on the next row.
  std::vector<WDataValue> values_;
  int next_column_ = 1;
  OdbcCallRecord last_call_;
};

// The SQLSTATEs by which the drivers Quastor meets say that a table does not exist (found by
// experiment, see the driver tests): 42S02 of ODBC 3, S0002 as the driver manager maps it for an
// ODBC 2 application, and PostgreSQL's own 42P01, which psqlODBC passes on.
bool IsMissingTableState(std::string_view sqlstate);

// True when a failed SQLGetData concerns that one value: every record is of SQLSTATE class 22
// (data exception: out of range, a time beyond a day for MariaDB's driver, 22008). An
// encoding error (PostgreSQL's 22P05 and 22021) is the statement's, as it is everywhere else
// in psqlODBC; a failure without records, or with another class beside 22 (08xxx, 57xxx,
// HY008), is the connection's or the statement's.
bool IsValueConversionFailure(const OdbcCallRecord& call);

}  // namespace quastor::db

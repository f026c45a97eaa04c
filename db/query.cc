#include "query.h"

#include "transaction.h"

#include <algorithm>
#include <cstring>

namespace quastor::db {
namespace {

// First size of a character or binary buffer; it grows to the longest value seen.
constexpr std::size_t kInitialPieceSize = 256;

bool IsCharacter(SQLSMALLINT c_type) { return c_type == SQL_C_CHAR; }

}  // namespace

WQuery::~WQuery() { Detach(); }

inline const OdbcApi& WQuery::api() const { return transaction_->driver()->api(); }

// Inline, so that the length of the literal function name is known where it is recorded: the
// hot path records every SQLGetData.
inline SQLRETURN WQuery::Record(const char* function, SQLRETURN rc) {
  last_function_ = function;
  last_return_ = rc;
  return rc;
}

void WQuery::Bind(WODBCTransaction& transaction) {
  if (transaction_ == &transaction) return;
  Detach();
  transaction_ = &transaction;
  transaction.AttachQuery(*this);
  if (transaction.IsConnected()) AllocateStatement();
}

void WQuery::Detach() {
  if (transaction_ == nullptr) return;
  DropStatement();
  transaction_->DetachQuery(*this);
  transaction_ = nullptr;
}

void WQuery::AllocateStatement() {
  if (transaction_ == nullptr || !transaction_->IsConnected() || statement_ != SQL_NULL_HSTMT) {
    return;
  }
  const OdbcApi& odbc = api();
  SQLHSTMT statement = SQL_NULL_HSTMT;
  const SQLRETURN rc =
      odbc.AllocStmt ? odbc.AllocStmt(transaction_->connection_handle(), &statement) : SQL_ERROR;
  if (!Succeeded(Record("SQLAllocStmt", rc))) return;
  statement_ = statement;

  const SQLUINTEGER wanted = transaction_->CursorTypeFor(requested_cursor_type_);
  cursor_type_ = wanted;
  const SQLRETURN set =
      odbc.SetStmtOption ? odbc.SetStmtOption(statement_, SQL_CURSOR_TYPE, wanted) : SQL_ERROR;
  Record("SQLSetStmtOption", set);
  if (set != SQL_SUCCESS) {
    // The driver may have substituted another type, or refused: keep the one in force.
    SQLULEN in_force = SQL_CURSOR_FORWARD_ONLY;
    const SQLRETURN get =
        odbc.GetStmtOption ? odbc.GetStmtOption(statement_, SQL_CURSOR_TYPE, &in_force) : SQL_ERROR;
    cursor_type_ = Succeeded(Record("SQLGetStmtOption", get)) ? static_cast<SQLUINTEGER>(in_force)
                                                              : SQL_CURSOR_FORWARD_ONLY;
  }
}

void WQuery::DropStatement() {
  if (statement_ == SQL_NULL_HSTMT) return;
  Close();
  const OdbcApi& odbc = api();
  Record("SQLFreeStmt", odbc.FreeStmt ? odbc.FreeStmt(statement_, SQL_DROP) : SQL_ERROR);
  statement_ = SQL_NULL_HSTMT;
  prepared_ = false;
}

bool WQuery::Open() {
  if (statement_ == SQL_NULL_HSTMT) return false;
  if (open_) Close();
  if (!Execute()) return false;
  open_ = true;
  ForgetResult();
  DescribeColumns();
  return true;
}

bool WQuery::Execute() {
  const OdbcApi& odbc = api();
  auto* text = reinterpret_cast<SQLCHAR*>(sql_.data());
  const auto length = static_cast<SQLINTEGER>(sql_.size());
  if (!prepare_) {
    return Succeeded(Record(
        "SQLExecDirect", odbc.ExecDirect ? odbc.ExecDirect(statement_, text, length) : SQL_ERROR));
  }
  if (!prepared_) {
    const SQLRETURN rc = odbc.Prepare ? odbc.Prepare(statement_, text, length) : SQL_ERROR;
    if (!Succeeded(Record("SQLPrepare", rc))) return false;
    prepared_ = true;
  }
  return Succeeded(Record("SQLExecute", odbc.Execute ? odbc.Execute(statement_) : SQL_ERROR));
}

void WQuery::DescribeColumns() {
  const OdbcApi& odbc = api();
  SQLSMALLINT count = 0;
  const SQLRETURN rc = odbc.NumResultCols ? odbc.NumResultCols(statement_, &count) : SQL_ERROR;
  if (!Succeeded(Record("SQLNumResultCols", rc)) || count < 0) count = 0;

  columns_.assign(static_cast<std::size_t>(count), Column{});
  values_.resize(columns_.size());
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    Column& column = columns_[static_cast<std::size_t>(i - 1)];
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    const SQLRETURN described = odbc.DescribeCol
                                    ? odbc.DescribeCol(statement_, i, nullptr, 0, nullptr,
                                                       &column.sql_type, &size, &digits, &nullable)
                                    : SQL_ERROR;
    // A column the driver cannot describe is read in its character form.
    if (!Succeeded(Record("SQLDescribeCol", described))) column.sql_type = SQL_CHAR;

    SQLLEN is_unsigned = 0;
    const SQLRETURN attribute = odbc.ColAttributes
                                    ? odbc.ColAttributes(statement_, i, SQL_COLUMN_UNSIGNED,
                                                         nullptr, 0, nullptr, &is_unsigned)
                                    : SQL_ERROR;
    column.is_unsigned = Succeeded(Record("SQLColAttributes", attribute)) && is_unsigned != 0;
    column.default_transfer_type = DefaultTransferType(column.sql_type, column.is_unsigned);
  }
}

void WQuery::ForgetResult() {
  has_row_ = false;
  next_column_ = 1;
}

bool WQuery::Close() {
  if (!open_) return true;
  const OdbcApi& odbc = api();
  const SQLRETURN rc = odbc.FreeStmt ? odbc.FreeStmt(statement_, SQL_CLOSE) : SQL_ERROR;
  open_ = false;
  prepared_ = false;
  ForgetResult();
  columns_.clear();
  return Succeeded(Record("SQLFreeStmt", rc));
}

bool WQuery::MoveFirst() { return Fetch(SQL_FETCH_FIRST); }

bool WQuery::MoveNext() { return Fetch(SQL_FETCH_NEXT); }

bool WQuery::Fetch(SQLUSMALLINT direction) {
  if (!open_) return false;
  ForgetResult();
  const OdbcApi& odbc = api();
  SQLULEN rows = 0;
  SQLUSMALLINT status = 0;
  // The rowset size stays at its default of one row, so one status slot is enough.
  const SQLRETURN rc =
      odbc.ExtendedFetch ? odbc.ExtendedFetch(statement_, direction, 0, &rows, &status) : SQL_ERROR;
  // SQL_NO_DATA ends the rows; a failed fetch reads the same.
  has_row_ = Succeeded(Record("SQLExtendedFetch", rc));
  return has_row_;
}

const WDataValue& WQuery::GetValue(int column, SQLSMALLINT c_type) {
  static const WDataValue kEmpty;
  if (!open_ || !has_row_ || column < 1 || column > ColumnCount()) return kEmpty;
  if (column >= next_column_) ReadColumnsUpTo(column, c_type);
  return values_[static_cast<std::size_t>(column - 1)];
}

void WQuery::ReadColumnsUpTo(int column, SQLSMALLINT c_type) {
  for (; next_column_ <= column; ++next_column_) {
    const Column& description = columns_[static_cast<std::size_t>(next_column_ - 1)];
    const SQLSMALLINT type = (next_column_ == column && c_type != SQL_C_DEFAULT)
                                 ? c_type
                                 : description.default_transfer_type;
    ReadColumn(next_column_, type, values_[static_cast<std::size_t>(next_column_ - 1)]);
  }
}

void WQuery::ReadColumn(int column, SQLSMALLINT c_type, WDataValue& value) {
  switch (c_type) {
    case SQL_C_CHAR:
    case SQL_C_BINARY:
      return ReadWhole(column, c_type, value);
    case SQL_C_SLONG:
      return ReadFixed<WDVSLongRef>(column, c_type, value);
    case SQL_C_ULONG:
      return ReadFixed<WDVULongRef>(column, c_type, value);
    case SQL_C_SSHORT:
      return ReadFixed<WDVSShortRef>(column, c_type, value);
    case SQL_C_USHORT:
      return ReadFixed<WDVUShortRef>(column, c_type, value);
    case SQL_C_STINYINT:
      return ReadFixed<WDVSTinyIntRef>(column, c_type, value);
    case SQL_C_UTINYINT:
      return ReadFixed<WDVUTinyIntRef>(column, c_type, value);
    case SQL_C_BIT:
      return ReadFixed<WDVBitRef>(column, c_type, value);
    case SQL_C_FLOAT:
      return ReadFixed<WDVFloatRef>(column, c_type, value);
    case SQL_C_DOUBLE:
      return ReadFixed<WDVDoubleRef>(column, c_type, value);
    case SQL_C_DATE:
      return ReadFixed<WDVDateRef>(column, c_type, value);
    case SQL_C_TIME:
      return ReadFixed<WDVTimeRef>(column, c_type, value);
    case SQL_C_TIMESTAMP:
      return ReadFixed<WDVTimeStampRef>(column, c_type, value);
    default:
      value = std::monostate{};  // a transfer type without a representation
  }
}

// A fixed-size value goes straight into its representation.
template <typename Ref>
void WQuery::ReadFixed(int column, SQLSMALLINT c_type, WDataValue& value) {
  Ref& ref = std::holds_alternative<Ref>(value) ? std::get<Ref>(value) : value.emplace<Ref>();
  SQLLEN indicator = 0;
  const OdbcApi& odbc = api();
  const SQLRETURN rc = odbc.GetData ? odbc.GetData(statement_, static_cast<SQLUSMALLINT>(column),
                                                   c_type, &ref.value, sizeof ref.value, &indicator)
                                    : SQL_ERROR;
  if (!Succeeded(Record("SQLGetData", rc)) || indicator == SQL_NULL_DATA) value = std::monostate{};
}

void WQuery::ReadWhole(int column, SQLSMALLINT c_type, WDataValue& value) {
  // The slot's string is reused from the previous row, so a row costs no allocation as long
  // as its values fit what the column held before.
  std::string* out = nullptr;
  if (IsCharacter(c_type)) {
    out = &(std::holds_alternative<WDVCharRef>(value) ? std::get<WDVCharRef>(value)
                                                      : value.emplace<WDVCharRef>())
               .text;
  } else {
    out = &(std::holds_alternative<WDVBinaryRef>(value) ? std::get<WDVBinaryRef>(value)
                                                        : value.emplace<WDVBinaryRef>())
               .bytes;
  }
  if (!GetDataInPieces(column, c_type, *out)) value = std::monostate{};
}

// SQLGetData until the value is whole. The buffer grows to the size the driver announces, or
// doubles while the driver cannot tell the total (SQL_NO_TOTAL). False for NULL or a failure.
bool WQuery::GetDataInPieces(int column, SQLSMALLINT c_type, std::string& out) {
  const OdbcApi& odbc = api();
  if (odbc.GetData == nullptr) return false;
  // A character piece ends with a NUL that is not part of the value.
  const std::size_t terminator = IsCharacter(c_type) ? 1 : 0;
  // Nearly every value fits the first piece. It goes to the stack, and only the bytes the
  // driver delivered are copied: a short value costs neither an allocation nor clearing a
  // buffer the size of the longest value seen.
  char first_piece[kInitialPieceSize];
  char* piece = first_piece;
  std::size_t room = sizeof first_piece;
  std::size_t length = 0;  // bytes of the value gathered so far
  for (bool first = true;; first = false) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        Record("SQLGetData", odbc.GetData(statement_, static_cast<SQLUSMALLINT>(column), c_type,
                                          piece, static_cast<SQLLEN>(room), &indicator));
    if (rc == SQL_NO_DATA && !first) break;  // the previous piece was the last
    if (!Succeeded(rc) || indicator == SQL_NULL_DATA) return false;
    if (indicator < 0 && indicator != SQL_NO_TOTAL) return false;

    const std::size_t capacity = room - terminator;
    const bool truncated =
        rc == SQL_SUCCESS_WITH_INFO &&
        (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > capacity);
    if (!truncated) {
      // Plain success with no total: the piece is all there is, up to the NUL for text.
      std::size_t delivered = indicator == SQL_NO_TOTAL
                                  ? (terminator ? strnlen(piece, capacity) : capacity)
                                  : std::min(static_cast<std::size_t>(indicator), capacity);
      if (first) {
        // A value in one piece: everything after a NUL is not part of the text.
        if (terminator) delivered = strnlen(piece, delivered);
        out.assign(piece, delivered);
        return true;
      }
      length += delivered;
      break;
    }
    if (first) out.assign(piece, capacity);
    length += capacity;
    // Later pieces go straight into the value's own buffer.
    const std::size_t rest =
        indicator == SQL_NO_TOTAL ? length : static_cast<std::size_t>(indicator) - capacity;
    out.resize(length + rest + terminator);
    piece = out.data() + length;
    room = out.size() - length;
  }
  out.resize(length);
  if (IsCharacter(c_type)) {
    // Everything after a NUL the driver delivered is not part of the text.
    if (const void* nul = std::memchr(out.data(), '\0', out.size())) {
      out.resize(static_cast<std::size_t>(static_cast<const char*>(nul) - out.data()));
    }
  }
  return true;
}

}  // namespace quastor::db

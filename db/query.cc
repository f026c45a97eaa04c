#include "query.h"

#include "transaction.h"

#include <algorithm>
#include <cstring>

namespace quastor::db {
namespace {

// First size of a character or binary buffer; it grows to the longest value seen.
constexpr std::size_t kInitialPieceSize = 256;

bool IsCharacter(SQLSMALLINT c_type) { return c_type == SQL_C_CHAR; }

// The length of the text up to its first NUL, at most `limit`. Most values are a few bytes,
// for which a plain loop costs less than the library call.
std::size_t TextLength(const char* text, std::size_t limit) {
  if (limit > 16) return strnlen(text, limit);
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') ++length;
  return length;
}

}  // namespace

WQuery::~WQuery() { Detach(); }

inline const OdbcApi& WQuery::api() const { return transaction_->driver()->api(); }

bool IsMissingTableState(std::string_view sqlstate) {
  return sqlstate == "42S02" || sqlstate == "S0002" || sqlstate == "42P01";
}

bool IsValueConversionFailure(const OdbcCallRecord& call) {
  if (call.return_code != SQL_ERROR || call.diagnostics.empty()) return false;
  for (const OdbcDiagnostic& diagnostic : call.diagnostics) {
    const std::string_view state = diagnostic.sqlstate;
    if (!state.starts_with("22") || state == "22P05" || state == "22021") return false;
  }
  return true;
}

// One value the driver cannot convert empties its field and leaves the row whole; any other
// failed SQLGetData means the rows read are not all there are.
void WQuery::NoteFailedValue() {
  if (!IsValueConversionFailure(last_call_)) read_failed_ = true;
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
  if (transaction_ == nullptr || !transaction_->IsConnected() || statement_) return;
  const OdbcApi& odbc = api();
  statement_ = db::AllocateStatement(odbc, last_call_, transaction_->connection_handle());
  if (!statement_) return;

  const SQLUINTEGER wanted = transaction_->CursorTypeFor(requested_cursor_type_);
  cursor_type_ = wanted;
  const SQLRETURN set = CallOdbc<&OdbcApi::SetStmtOption>(
      odbc, last_call_, statement_.get(), SQLUSMALLINT{SQL_CURSOR_TYPE}, SQLULEN{wanted});
  if (set != SQL_SUCCESS) {
    // The driver may have substituted another type, or refused: keep the one in force.
    SQLULEN in_force = SQL_CURSOR_FORWARD_ONLY;
    const SQLRETURN get = CallOdbc<&OdbcApi::GetStmtOption>(
        odbc, last_call_, statement_.get(), SQLUSMALLINT{SQL_CURSOR_TYPE}, &in_force);
    cursor_type_ =
        Succeeded(get) ? static_cast<SQLUINTEGER>(in_force) : SQLUINTEGER{SQL_CURSOR_FORWARD_ONLY};
  }
}

void WQuery::DropStatement() {
  if (!statement_) return;
  Close();
  statement_.Reset(last_call_);
  prepared_ = false;
}

bool WQuery::Open() {
  open_failed_for_missing_table_ = false;
  read_failed_ = false;
  if (!statement_) return false;
  if (open_) Close();
  if (!Execute()) {
    for (const OdbcDiagnostic& diagnostic : last_call_.diagnostics) {
      if (IsMissingTableState(diagnostic.sqlstate)) open_failed_for_missing_table_ = true;
    }
    return false;
  }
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
    return Succeeded(
        CallOdbc<&OdbcApi::ExecDirect>(odbc, last_call_, statement_.get(), text, length));
  }
  if (!prepared_) {
    if (!Succeeded(CallOdbc<&OdbcApi::Prepare>(odbc, last_call_, statement_.get(), text, length))) {
      return false;
    }
    prepared_ = true;
  }
  return Succeeded(CallOdbc<&OdbcApi::Execute>(odbc, last_call_, statement_.get()));
}

void WQuery::DescribeColumns() {
  const OdbcApi& odbc = api();
  SQLSMALLINT count = 0;
  const SQLRETURN rc =
      CallOdbc<&OdbcApi::NumResultCols>(odbc, last_call_, statement_.get(), &count);
  if (!Succeeded(rc) || count < 0) count = 0;

  columns_.assign(static_cast<std::size_t>(count), Column{});
  values_.resize(columns_.size());
  for (SQLSMALLINT i = 1; i <= count; ++i) {
    Column& column = columns_[static_cast<std::size_t>(i - 1)];
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    const SQLRETURN described = CallOdbc<&OdbcApi::DescribeCol>(
        odbc, last_call_, statement_.get(), static_cast<SQLUSMALLINT>(i),
        static_cast<SQLCHAR*>(nullptr), SQLSMALLINT{0}, static_cast<SQLSMALLINT*>(nullptr),
        &column.sql_type, &size, &digits, &nullable);
    // A column the driver cannot describe is read in its character form.
    if (!Succeeded(described)) column.sql_type = SQL_CHAR;

    SQLLEN is_unsigned = 0;
    const SQLRETURN attribute = CallOdbc<&OdbcApi::ColAttributes>(
        odbc, last_call_, statement_.get(), static_cast<SQLUSMALLINT>(i),
        SQLUSMALLINT{SQL_COLUMN_UNSIGNED}, static_cast<SQLPOINTER>(nullptr), SQLSMALLINT{0},
        static_cast<SQLSMALLINT*>(nullptr), &is_unsigned);
    column.is_unsigned = Succeeded(attribute) && is_unsigned != 0;
    column.default_transfer_type = DefaultTransferType(column.sql_type, column.is_unsigned);
  }
}

void WQuery::ForgetResult() {
  has_row_ = false;
  next_column_ = 1;
}

bool WQuery::Close() {
  if (!open_) return true;
  const SQLRETURN rc =
      CallOdbc<&OdbcApi::FreeStmt>(api(), last_call_, statement_.get(), SQLUSMALLINT{SQL_CLOSE});
  open_ = false;
  prepared_ = false;
  ForgetResult();
  columns_.clear();
  return Succeeded(rc);
}

bool WQuery::MoveFirst() { return Fetch(SQL_FETCH_FIRST); }

bool WQuery::MoveNext() { return Fetch(SQL_FETCH_NEXT); }

bool WQuery::Fetch(SQLUSMALLINT direction) {
  if (!open_) return false;
  ForgetResult();
  SQLULEN rows = 0;
  SQLUSMALLINT status = SQL_ROW_SUCCESS;
  // The rowset size stays at its default of one row, so one status slot is enough.
  const SQLRETURN rc = CallOdbc<&OdbcApi::ExtendedFetch>(api(), last_call_, statement_.get(),
                                                         direction, SQLLEN{0}, &rows, &status);
  // SQL_NO_DATA ends the rows. Anything else that brings no row - a lost connection, a
  // statement time-out, a value the session's encoding cannot hold - means the rows are not all.
  has_row_ = Succeeded(rc) && status != SQL_ROW_ERROR;
  if (!has_row_ && rc != SQL_NO_DATA) read_failed_ = true;
  return has_row_;
}

const WDataValue& WQuery::ReadValue(int column, SQLSMALLINT c_type) {
  static const WDataValue kEmpty;
  if (!open_ || !has_row_ || column < 1 || column > ColumnCount()) return kEmpty;
  ReadColumnsUpTo(column, c_type);
  return values_[static_cast<std::size_t>(column - 1)];
}

void WQuery::ReadColumnsUpTo(int column, SQLSMALLINT c_type) {
  for (; next_column_ <= column; ++next_column_) {
    const Column& description = columns_[static_cast<std::size_t>(next_column_ - 1)];
    const SQLSMALLINT type = (next_column_ == column && c_type != SQL_C_DEFAULT)
                                 ? c_type
                                 : description.default_transfer_type;
    WDataValue& value = values_[static_cast<std::size_t>(next_column_ - 1)];
    // Text and 32-bit integers are nearly every column: they skip the dispatch over all types.
    if (type == SQL_C_CHAR) {
      ReadWhole(next_column_, type, value);
    } else if (type == SQL_C_SLONG) {
      ReadFixed<WDVSLongRef>(next_column_, type, value);
    } else {
      ReadColumn(next_column_, type, value);
    }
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
  Ref* slot = std::get_if<Ref>(&value);
  Ref& ref = slot != nullptr ? *slot : value.emplace<Ref>();
  SQLLEN indicator = 0;
  const SQLRETURN rc = CallOdbc<&OdbcApi::GetData>(
      api(), last_call_, statement_.get(), static_cast<SQLUSMALLINT>(column), c_type,
      static_cast<SQLPOINTER>(&ref.value), SQLLEN{sizeof ref.value}, &indicator);
  if (!Succeeded(rc)) NoteFailedValue();
  if (!Succeeded(rc) || indicator == SQL_NULL_DATA) value = std::monostate{};
}

void WQuery::ReadWhole(int column, SQLSMALLINT c_type, WDataValue& value) {
  // The slot's string is reused from the previous row, so a row costs no allocation as long
  // as its values fit what the column held before.
  std::string* out = nullptr;
  if (IsCharacter(c_type)) {
    WDVCharRef* slot = std::get_if<WDVCharRef>(&value);
    out = &(slot != nullptr ? *slot : value.emplace<WDVCharRef>()).text;
  } else {
    WDVBinaryRef* slot = std::get_if<WDVBinaryRef>(&value);
    out = &(slot != nullptr ? *slot : value.emplace<WDVBinaryRef>()).bytes;
  }
  if (!GetDataInPieces(column, c_type, *out)) value = std::monostate{};
}

// SQLGetData until the value is whole. The buffer grows to the size the driver announces, or
// doubles while the driver cannot tell the total (SQL_NO_TOTAL). False for NULL or a failure.
bool WQuery::GetDataInPieces(int column, SQLSMALLINT c_type, std::string& out) {
  // Nearly every value fits the first piece. It goes to the stack, and only the bytes the
  // driver delivered are copied: a short value costs neither an allocation nor clearing a
  // buffer the size of the longest value seen.
  char first_piece[kInitialPieceSize];
  SQLLEN indicator = 0;
  const SQLRETURN rc = CallOdbc<&OdbcApi::GetData>(
      api(), last_call_, statement_.get(), static_cast<SQLUSMALLINT>(column), c_type,
      static_cast<SQLPOINTER>(first_piece), SQLLEN{sizeof first_piece}, &indicator);
  if (rc == SQL_SUCCESS && indicator >= 0) [[likely]] {
    // The whole value in one piece. Everything after a NUL is not part of the text.
    const bool text = IsCharacter(c_type);
    std::size_t delivered =
        std::min(static_cast<std::size_t>(indicator), sizeof first_piece - (text ? 1 : 0));
    if (text) delivered = TextLength(first_piece, delivered);
    out.assign(first_piece, delivered);
    return true;
  }
  return GetRemainingPieces(column, c_type, rc, indicator, first_piece, out);
}

// Everything but a value that arrived whole in the first piece: NULL, no data, a failure, or a
// value longer than the piece. `rc` and `indicator` are what the first SQLGetData gave.
bool WQuery::GetRemainingPieces(int column, SQLSMALLINT c_type, SQLRETURN rc, SQLLEN indicator,
                                char* first_piece, std::string& out) {
  const OdbcApi& odbc = api();
  // A character piece ends with a NUL that is not part of the value.
  const std::size_t terminator = IsCharacter(c_type) ? 1 : 0;
  char* piece = first_piece;
  std::size_t room = kInitialPieceSize;
  std::size_t length = 0;  // bytes of the value gathered so far
  for (bool first = true;; first = false) {
    if (!first) {
      indicator = 0;
      rc = CallOdbc<&OdbcApi::GetData>(
          odbc, last_call_, statement_.get(), static_cast<SQLUSMALLINT>(column), c_type,
          static_cast<SQLPOINTER>(piece), static_cast<SQLLEN>(room), &indicator);
    }
    if (rc == SQL_NO_DATA) {
      if (!first) break;  // the previous piece was the last
      return false;       // nothing to read: an empty value, as some drivers give for no bytes
    }
    if (!Succeeded(rc)) {
      NoteFailedValue();
      return false;
    }
    // A length no driver may give: what arrived cannot be trusted, so the row is not whole.
    if (indicator < 0 && indicator != SQL_NO_TOTAL && indicator != SQL_NULL_DATA) {
      read_failed_ = true;
      return false;
    }
    if (indicator == SQL_NULL_DATA) return false;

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
        if (terminator) delivered = TextLength(piece, delivered);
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

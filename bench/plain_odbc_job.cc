// The report job written straight against ODBC, with no layer of Quastor in between: the
// yardstick for what the same work costs through the driver manager and the driver.
//
//   bench_plain_odbc_job [--report-calls] <data source> <desktop folder>
//
// SQLDriverConnect, SQLExecDirect, SQLFetch and SQLGetData on the driver's default cursor; the
// column types are known, so nothing is described. With --report-calls it asks the driver for
// what Quastor's queries must ask for: a static cursor, SQLPrepare and SQLExecute, the columns
// described (SQLDescribeCol, SQLColAttributes) and SQLExtendedFetch. Some drivers pay for
// those in round trips (psqlODBC looks the described columns up in the catalog), so the
// difference between the two modes is the cost of the calls, not of Quastor. It builds the same
// text, digests it with the system's MD5 (OpenSSL; CNG on Windows) and writes the same file the
// same way (temporary file, synced to disk, renamed), so its output must be byte for byte
// Quastor's. On Windows it is linked against odbc32.dll, the Windows program's driver manager.
// Credentials come from QUASTOR_BENCH_UID and QUASTOR_BENCH_PWD; with QUASTOR_BENCH_MEMORY_FILE
// it appends its peak memory there (bench/peak_memory.h). Exit code 0 when the file was written.

#include "bench/peak_memory.h"
#include "bench/plain_file.h"
#include "db/statements.h"

// The ODBC headers need windows.h's types on Windows; elsewhere it is an empty stand-in.
#include "db/odbc_headers.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// With QUASTOR_BENCH_PHASES=1: the milliseconds of each phase on standard error.
void Lap(const char* phase) {
  using Clock = std::chrono::steady_clock;
  static const bool enabled = Environment("QUASTOR_BENCH_PHASES") == "1";
  static Clock::time_point last = Clock::now();
  const Clock::time_point now = Clock::now();
  if (enabled) {
    std::fprintf(stderr, "%-8s %8.1f ms\n", phase,
                 std::chrono::duration<double, std::milli>(now - last).count());
  }
  last = now;
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

bool g_report_calls = false;

// The three ODBC handles, freed in reverse order.
struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  bool connected = false;
  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

struct Statement {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  explicit Statement(SQLHDBC dbc) { SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  }
};

bool Connect(Handles& h, const std::string& dsn) {
  if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env))) return false;
  SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) return false;
  SQLSetConnectAttr(h.dbc, SQL_ATTR_ACCESS_MODE, reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY),
                    0);
  // The bench's credentials hold no ';', '{' or '}'.
  std::string connect = "UID=" + Environment("QUASTOR_BENCH_UID") +
                        ";PWD=" + Environment("QUASTOR_BENCH_PWD") + ";DSN=" + dsn + ";";
  h.connected = Ok(SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()),
                                    SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  return h.connected;
}

// Appends a character column whole; NULL appends nothing.
void AppendText(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
  char buffer[256];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (!Ok(rc) || indicator == SQL_NULL_DATA) return;
    const bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                           (indicator == SQL_NO_TOTAL || indicator >= SQLLEN{sizeof buffer});
    out.append(buffer, truncated ? sizeof buffer - 1 : std::strlen(buffer));
    if (!truncated) return;
  }
}

// Appends an integer column as "%d"; NULL gives 0.
void AppendInteger(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
  SQLINTEGER value = 0;
  SQLLEN indicator = 0;
  const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_SLONG, &value, sizeof value, &indicator);
  if (!Ok(rc) || indicator == SQL_NULL_DATA) value = 0;
  char digits[16];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The column descriptions that Quastor's queries take before the first row; the answers are not
// needed here.
void DescribeColumns(SQLHSTMT stmt) {
  SQLSMALLINT count = 0;
  SQLNumResultCols(stmt, &count);
  for (SQLUSMALLINT column = 1; column <= count; ++column) {
    SQLSMALLINT type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt, column, nullptr, 0, nullptr, &type, &size, &digits, &nullable);
    SQLLEN is_unsigned = 0;
    SQLColAttributes(stmt, column, SQL_COLUMN_UNSIGNED, nullptr, 0, nullptr, &is_unsigned);
  }
}

bool Execute(const Statement& s, const char* sql) {
  if (s.stmt == SQL_NULL_HSTMT) return false;
  auto* text = reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql));
  if (!g_report_calls) return Ok(SQLExecDirect(s.stmt, text, SQL_NTS));
  SQLSetStmtOption(s.stmt, SQL_CURSOR_TYPE, SQL_CURSOR_STATIC);
  if (!Ok(SQLPrepare(s.stmt, text, SQL_NTS)) || !Ok(SQLExecute(s.stmt))) return false;
  DescribeColumns(s.stmt);
  return true;
}

bool Fetch(SQLHSTMT stmt) {
  if (!g_report_calls) return Ok(SQLFetch(stmt));
  SQLULEN rows = 0;
  SQLUSMALLINT status = SQL_ROW_SUCCESS;
  return Ok(SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &rows, &status));
}

bool BuildText(const Statement& einstellungen, const Statement& konfiguration, std::string& text) {
  if (!Execute(einstellungen, quastor::db::kEinstellungenSQL)) return false;
  if (!Execute(konfiguration, quastor::db::kKonfigurationSQL)) return false;
  Lap("open");
  while (Fetch(einstellungen.stmt)) {
    AppendText(einstellungen.stmt, 1, text);
    text.push_back(';');
    AppendText(einstellungen.stmt, 2, text);
    text.push_back('\n');
  }
  text.push_back('\n');

  while (Fetch(konfiguration.stmt)) {
    AppendInteger(konfiguration.stmt, 1, text);
    text.push_back(';');
    AppendText(konfiguration.stmt, 2, text);
    text.push_back(';');
    AppendText(konfiguration.stmt, 3, text);
    text.push_back(';');
    AppendInteger(konfiguration.stmt, 4, text);
    text.push_back('\n');
  }
  Lap("text");
  return true;
}

// The 32 hex digits of the MD5 of the text from its fourth byte on, and CR LF.
std::string DigestLine(const std::string& text) {
  const std::size_t skipped = text.size() < 3 ? text.size() : 3;
  return quastor::bench::Md5Hex(std::string_view(text).substr(skipped)) + "\r\n";
}

// Digest line, then the text with every LF as CR LF, through a temporary file that is synced
// and renamed over the report.
bool WriteReport(const std::string& desktop, const std::string& text) {
  const std::string path = desktop + "/BRMSKonf.dat";
  return quastor::bench::WriteSyncedThenRename(path + ".plain-tmp", path,
                                               [&text](const quastor::bench::ChunkWriter& write) {
                                                 std::string chunk = DigestLine(text);
                                                 bool ok = true;
                                                 for (const char c : text) {
                                                   if (c == '\n') chunk.push_back('\r');
                                                   chunk.push_back(c);
                                                   if (chunk.size() >= kChunkSize) {
                                                     ok = ok && write(chunk);
                                                     chunk.clear();
                                                   }
                                                 }
                                                 return ok && write(chunk);
                                               });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--report-calls") == 0) {
    g_report_calls = true;
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s [--report-calls] <data source> <desktop folder>\n", argv[0]);
    return 2;
  }
  const std::string data_source = argv[1];
  Lap("setup");
  Handles handles;
  if (!Connect(handles, data_source)) {
    std::fprintf(stderr, "bench_plain_odbc_job: cannot connect to %s\n", argv[1]);
    return 1;
  }
  Lap("connect");
  {
    // The result sets are freed at the end of this block, after the file, as Quastor does.
    const Statement einstellungen(handles.dbc);
    const Statement konfiguration(handles.dbc);
    std::string text = data_source + "\n";
    if (!BuildText(einstellungen, konfiguration, text)) {
      std::fprintf(stderr, "bench_plain_odbc_job: a statement failed\n");
      return 1;
    }
    if (!WriteReport(argv[2], text)) {
      std::fprintf(stderr, "bench_plain_odbc_job: cannot write the report into %s\n", argv[2]);
      return 1;
    }
    Lap("file");
  }
  SQLDisconnect(handles.dbc);
  handles.connected = false;
  Lap("close");
  quastor::bench::AppendPeakMemory();
  return 0;
}

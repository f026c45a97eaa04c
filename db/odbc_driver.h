#pragma once

#include "odbc_handle.h"
#include "odbc_headers.h"
#include "os/system_library.h"

#include <memory>
#include <string>

namespace quastor::db {

struct OdbcCallRecord;

// Entry points of the ODBC driver manager, resolved by name at run time.
// An entry point the library lacks stays null; CallOdbc (odbc_call.h) treats that as a failed
// call.
struct OdbcApi {
  decltype(&SQLAllocEnv) AllocEnv = nullptr;
  decltype(&SQLFreeEnv) FreeEnv = nullptr;
  decltype(&SQLAllocConnect) AllocConnect = nullptr;
  decltype(&SQLFreeConnect) FreeConnect = nullptr;
  decltype(&SQLSetConnectOption) SetConnectOption = nullptr;
  decltype(&SQLDriverConnect) DriverConnect = nullptr;
  // The wide connect (db/driver_connect_win32.cc); the Linux program does not call it.
  decltype(&SQLDriverConnectW) DriverConnectW = nullptr;
  decltype(&SQLDisconnect) Disconnect = nullptr;
  decltype(&SQLDataSources) DataSources = nullptr;
  decltype(&SQLGetInfo) GetInfo = nullptr;
  decltype(&SQLAllocStmt) AllocStmt = nullptr;
  decltype(&SQLFreeStmt) FreeStmt = nullptr;
  decltype(&SQLSetStmtOption) SetStmtOption = nullptr;
  decltype(&SQLGetStmtOption) GetStmtOption = nullptr;
  decltype(&SQLPrepare) Prepare = nullptr;
  decltype(&SQLExecute) Execute = nullptr;
  decltype(&SQLExecDirect) ExecDirect = nullptr;
  decltype(&SQLNumResultCols) NumResultCols = nullptr;
  decltype(&SQLDescribeCol) DescribeCol = nullptr;
  decltype(&SQLColAttributes) ColAttributes = nullptr;
  decltype(&SQLExtendedFetch) ExtendedFetch = nullptr;
  decltype(&SQLGetData) GetData = nullptr;
  decltype(&SQLError) Error = nullptr;
  decltype(&SQLCancel) Cancel = nullptr;
};

struct OdbcEntryPoint {
  const char* name;
  OdbcHandleKind handle;
};

// The exported name and first handle of each entry point of OdbcApi.
template <auto Entry>
inline constexpr OdbcEntryPoint kOdbcEntryPoint = {};
#define QUASTOR_ODBC_ENTRY(member, handle_kind)                         \
  template <>                                                           \
  inline constexpr OdbcEntryPoint kOdbcEntryPoint<&OdbcApi::member> = { \
      "SQL" #member, OdbcHandleKind::handle_kind}
QUASTOR_ODBC_ENTRY(AllocEnv, kNone);
QUASTOR_ODBC_ENTRY(FreeEnv, kEnvironment);
QUASTOR_ODBC_ENTRY(AllocConnect, kEnvironment);
QUASTOR_ODBC_ENTRY(FreeConnect, kConnection);
QUASTOR_ODBC_ENTRY(SetConnectOption, kConnection);
QUASTOR_ODBC_ENTRY(DriverConnect, kConnection);
QUASTOR_ODBC_ENTRY(DriverConnectW, kConnection);
QUASTOR_ODBC_ENTRY(Disconnect, kConnection);
QUASTOR_ODBC_ENTRY(DataSources, kEnvironment);
QUASTOR_ODBC_ENTRY(GetInfo, kConnection);
QUASTOR_ODBC_ENTRY(AllocStmt, kConnection);
QUASTOR_ODBC_ENTRY(FreeStmt, kStatement);
QUASTOR_ODBC_ENTRY(SetStmtOption, kStatement);
QUASTOR_ODBC_ENTRY(GetStmtOption, kStatement);
QUASTOR_ODBC_ENTRY(Prepare, kStatement);
QUASTOR_ODBC_ENTRY(Execute, kStatement);
QUASTOR_ODBC_ENTRY(ExecDirect, kStatement);
QUASTOR_ODBC_ENTRY(NumResultCols, kStatement);
QUASTOR_ODBC_ENTRY(DescribeCol, kStatement);
QUASTOR_ODBC_ENTRY(ColAttributes, kStatement);
QUASTOR_ODBC_ENTRY(ExtendedFetch, kStatement);
QUASTOR_ODBC_ENTRY(GetData, kStatement);
QUASTOR_ODBC_ENTRY(Error, kNone);
QUASTOR_ODBC_ENTRY(Cancel, kStatement);
#undef QUASTOR_ODBC_ENTRY

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The driver manager library, loaded once per process and shared by every transaction,
// with one environment handle shared by its users.
class WODBCDriver {
 public:
  // The driver manager library of that name, loaded on first use and kept per name; null when
  // it cannot be loaded, with the loader's words in `record` when one is given. Tests name a
  // missing library to take the real loading path to its failure.
  static std::shared_ptr<WODBCDriver> Acquire(
      OdbcCallRecord* record = nullptr, const std::string& library = os::kDriverManagerLibrary);

  WODBCDriver(const WODBCDriver&) = delete;
  WODBCDriver& operator=(const WODBCDriver&) = delete;

  const OdbcApi& api() const { return api_; }

  // A share of the one environment: the first user allocates it, the last share to go frees
  // it. Null when it cannot be allocated; the allocation is recorded in `record`. A share must
  // not outlive the driver, whose table frees it.
  std::shared_ptr<const OdbcEnvironment> AcquireEnvironment(OdbcCallRecord& record);

 private:
  struct LibraryUnloader {
    void operator()(void* library) const;
  };
  WODBCDriver(void* library, const OdbcApi& api) : library_(library), api_(api) {}

  // Unloaded last, after anything freed through its table.
  std::unique_ptr<void, LibraryUnloader> library_;
  OdbcApi api_;
  std::weak_ptr<const OdbcEnvironment> environment_;
};

}  // namespace quastor::db

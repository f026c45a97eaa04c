#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <string>

namespace quastor::db {

// Entry points of the ODBC driver manager, resolved by name at run time.
// An entry point the library lacks stays null; callers treat that as a failed call.
struct OdbcApi {
  decltype(&SQLAllocEnv) AllocEnv = nullptr;
  decltype(&SQLFreeEnv) FreeEnv = nullptr;
  decltype(&SQLAllocConnect) AllocConnect = nullptr;
  decltype(&SQLFreeConnect) FreeConnect = nullptr;
  decltype(&SQLSetConnectOption) SetConnectOption = nullptr;
  decltype(&SQLDriverConnect) DriverConnect = nullptr;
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
};

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The driver manager library, loaded once per process and shared by every transaction,
// with one environment handle counted by its users.
class WODBCDriver {
 public:
  // The library named by DriverManagerLibraryName(), loaded on first use and kept per name;
  // null when it cannot be loaded.
  static std::shared_ptr<WODBCDriver> Acquire();

  WODBCDriver(const WODBCDriver&) = delete;
  WODBCDriver& operator=(const WODBCDriver&) = delete;
  ~WODBCDriver();

  const OdbcApi& api() const { return api_; }

  // The shared environment: the first user allocates it, the last one frees it.
  // SQL_NULL_HENV when it cannot be allocated.
  SQLHENV AcquireEnvironment();
  void ReleaseEnvironment();

 private:
  WODBCDriver(void* library, const OdbcApi& api) : library_(library), api_(api) {}
  void* library_;
  OdbcApi api_;
  SQLHENV environment_ = SQL_NULL_HENV;
  int environment_users_ = 0;
};

// The library name that Acquire loads: "libodbc.so.2". Tests replace it to exercise the
// missing-driver-manager path for real.
void SetDriverManagerLibraryName(std::string name);
const std::string& DriverManagerLibraryName();

}  // namespace quastor::db

/*
 * Allocates and frees ODBC handles through a given entry point table, with each call made by
 * CallOdbc and recorded. The three allocators wrap a new handle in its owning OdbcHandle, whose
 * Reset comes back to FreeOdbcHandle with the matching kind.
 */
#include "odbc_handle.h"

#include "odbc_call.h"

namespace quastor::db {
namespace detail {

void FreeOdbcHandle(const OdbcApi& api, OdbcCallRecord& record, OdbcHandleKind kind,
                    SQLHANDLE handle) {
  switch (kind) {
    case OdbcHandleKind::kEnvironment:
      CallOdbc<&OdbcApi::FreeEnv>(api, record, static_cast<SQLHENV>(handle));
      return;
    case OdbcHandleKind::kConnection:
      CallOdbc<&OdbcApi::FreeConnect>(api, record, static_cast<SQLHDBC>(handle));
      return;
    case OdbcHandleKind::kStatement:
      // SQL_DROP releases the statement handle itself; SQL_CLOSE would only close its cursor and
      // leave the handle allocated.
      CallOdbc<&OdbcApi::FreeStmt>(api, record, static_cast<SQLHSTMT>(handle),
                                   SQLUSMALLINT{SQL_DROP});
      return;
    case OdbcHandleKind::kNone:
      return;
  }
}

void FreeOdbcHandle(const OdbcApi& api, OdbcHandleKind kind, SQLHANDLE handle) {
  OdbcCallRecord record;
  FreeOdbcHandle(api, record, kind, handle);
}

}  // namespace detail

OdbcEnvironment AllocateEnvironment(const OdbcApi& api, OdbcCallRecord& record) {
  SQLHENV environment = SQL_NULL_HENV;
  // The empty owner returned on failure holds a null handle, so it tests false and its destructor
  // frees nothing.
  if (!Succeeded(CallOdbc<&OdbcApi::AllocEnv>(api, record, &environment))) return {};
  return {api, environment};
}

OdbcConnection AllocateConnection(const OdbcApi& api, OdbcCallRecord& record, SQLHENV environment) {
  SQLHDBC connection = SQL_NULL_HDBC;
  if (!Succeeded(CallOdbc<&OdbcApi::AllocConnect>(api, record, environment, &connection))) {
    return {};
  }
  return {api, connection};
}

OdbcStatement AllocateStatement(const OdbcApi& api, OdbcCallRecord& record, SQLHDBC connection) {
  SQLHSTMT statement = SQL_NULL_HSTMT;
  if (!Succeeded(CallOdbc<&OdbcApi::AllocStmt>(api, record, connection, &statement))) return {};
  return {api, statement};
}

}  // namespace quastor::db

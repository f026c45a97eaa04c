#include "odbc_driver.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace quastor::db {
namespace {

std::mutex& DriverMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& LibraryName() {
  static std::string name = "libodbc.so.2";
  return name;
}

// Each library name is loaded once per process and kept until the process ends.
std::map<std::string, std::shared_ptr<WODBCDriver>>& LoadedDrivers() {
  static std::map<std::string, std::shared_ptr<WODBCDriver>> drivers;
  return drivers;
}

// Each entry point resolved on its own: a missing one stays null and does not sink the rest.
template <typename Fn>
void Resolve(void* library, const char* name, Fn& entry) {
  entry = reinterpret_cast<Fn>(dlsym(library, name));
}

OdbcApi ResolveApi(void* library) {
  OdbcApi api;
  Resolve(library, "SQLAllocEnv", api.AllocEnv);
  Resolve(library, "SQLFreeEnv", api.FreeEnv);
  Resolve(library, "SQLAllocConnect", api.AllocConnect);
  Resolve(library, "SQLFreeConnect", api.FreeConnect);
  Resolve(library, "SQLSetConnectOption", api.SetConnectOption);
  Resolve(library, "SQLDriverConnect", api.DriverConnect);
  Resolve(library, "SQLDisconnect", api.Disconnect);
  Resolve(library, "SQLDataSources", api.DataSources);
  Resolve(library, "SQLGetInfo", api.GetInfo);
  Resolve(library, "SQLAllocStmt", api.AllocStmt);
  Resolve(library, "SQLFreeStmt", api.FreeStmt);
  Resolve(library, "SQLSetStmtOption", api.SetStmtOption);
  Resolve(library, "SQLGetStmtOption", api.GetStmtOption);
  Resolve(library, "SQLPrepare", api.Prepare);
  Resolve(library, "SQLExecute", api.Execute);
  Resolve(library, "SQLExecDirect", api.ExecDirect);
  Resolve(library, "SQLNumResultCols", api.NumResultCols);
  Resolve(library, "SQLDescribeCol", api.DescribeCol);
  Resolve(library, "SQLColAttributes", api.ColAttributes);
  Resolve(library, "SQLExtendedFetch", api.ExtendedFetch);
  Resolve(library, "SQLGetData", api.GetData);
  return api;
}

}  // namespace

void SetDriverManagerLibraryName(std::string name) {
  std::lock_guard lock(DriverMutex());
  LibraryName() = std::move(name);
}

const std::string& DriverManagerLibraryName() {
  std::lock_guard lock(DriverMutex());
  return LibraryName();
}

std::shared_ptr<WODBCDriver> WODBCDriver::Acquire() {
  std::lock_guard lock(DriverMutex());
  const std::string& name = LibraryName();
  auto& slot = LoadedDrivers()[name];
  if (slot) return slot;

  // RTLD_NODELETE: the driver manager stays mapped to the very end, so that what it still
  // holds at exit is neither unmapped under it nor taken for a leak.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    dlerror();  // clear the pending error; a missing driver manager is reported as null only
    return nullptr;
  }
  std::shared_ptr<WODBCDriver> driver(new WODBCDriver(library, ResolveApi(library)));
  slot = driver;
  return driver;
}

WODBCDriver::~WODBCDriver() {
  if (environment_ != SQL_NULL_HENV && api_.FreeEnv != nullptr) api_.FreeEnv(environment_);
  dlclose(library_);
}

SQLHENV WODBCDriver::AcquireEnvironment() {
  std::lock_guard lock(DriverMutex());
  if (environment_users_ == 0) {
    if (api_.AllocEnv == nullptr) return SQL_NULL_HENV;
    SQLHENV environment = SQL_NULL_HENV;
    if (!Succeeded(api_.AllocEnv(&environment))) return SQL_NULL_HENV;
    environment_ = environment;
  }
  ++environment_users_;
  return environment_;
}

void WODBCDriver::ReleaseEnvironment() {
  std::lock_guard lock(DriverMutex());
  if (environment_users_ == 0) return;
  if (--environment_users_ == 0) {
    if (api_.FreeEnv != nullptr) api_.FreeEnv(environment_);
    environment_ = SQL_NULL_HENV;
  }
}

}  // namespace quastor::db

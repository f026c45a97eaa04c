/*
 * Loads an ODBC driver manager library by name, resolves its entry points into a table, and shares
 * one driver object per name across the process. Acquire looks in the map first and loads only on
 * a miss. AcquireEnvironment then hands out shares of a single environment handle, allocated
 * through that table. One mutex guards both the map and each driver's weak environment pointer.
 */
#include "odbc_driver.h"

#include "odbc_call.h"
#include "os/system_library.h"

#include <map>
#include <mutex>
#include <type_traits>

namespace quastor::db {
namespace {

std::mutex& DriverMutex() {
  static std::mutex mutex;
  return mutex;
}

// Each library name is loaded once per process and kept until the process ends.
std::map<std::string, std::shared_ptr<WODBCDriver>>& LoadedDrivers() {
  static std::map<std::string, std::shared_ptr<WODBCDriver>> drivers;
  return drivers;
}

// Each entry point resolved on its own: a missing one stays null and does not sink the rest.
template <auto... Entries>
OdbcApi ResolveEntries(void* library) {
  OdbcApi api;
  ((api.*Entries = reinterpret_cast<std::remove_reference_t<decltype(api.*Entries)>>(
        os::FindEntryPoint(library, kOdbcEntryPoint<Entries>.name))),
   ...);
  return api;
}

OdbcApi ResolveApi(void* library) {
  return ResolveEntries<&OdbcApi::AllocEnv, &OdbcApi::FreeEnv, &OdbcApi::AllocConnect,
                        &OdbcApi::FreeConnect, &OdbcApi::SetConnectOption, &OdbcApi::DriverConnect,
                        &OdbcApi::DriverConnectW, &OdbcApi::Disconnect, &OdbcApi::DataSources,
                        &OdbcApi::GetInfo, &OdbcApi::AllocStmt, &OdbcApi::FreeStmt,
                        &OdbcApi::SetStmtOption, &OdbcApi::GetStmtOption, &OdbcApi::Prepare,
                        &OdbcApi::Execute, &OdbcApi::ExecDirect, &OdbcApi::NumResultCols,
                        &OdbcApi::DescribeCol, &OdbcApi::ColAttributes, &OdbcApi::ExtendedFetch,
                        &OdbcApi::GetData, &OdbcApi::Error, &OdbcApi::Cancel>(library);
}

}  // namespace

std::shared_ptr<WODBCDriver> WODBCDriver::Acquire(OdbcCallRecord* record,
                                                  const std::string& library_name) {
  std::lock_guard lock(DriverMutex());
  // operator[] adds an empty slot for a new name. A failed load leaves it empty, so the next call
  // for that name tries again.
  auto& slot = LoadedDrivers()[library_name];
  if (slot) return slot;

  std::string error;
  void* library = os::LoadSystemLibrary(library_name, error);
  if (library == nullptr) {
    // Stands in when the caller gave no record, so the failure still goes through RecordFailure.
    OdbcCallRecord local;
    RecordFailure(record != nullptr ? *record : local, os::kLoadLibraryFunction, std::move(error));
    return nullptr;
  }
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<WODBCDriver> driver(new WODBCDriver(library, ResolveApi(library)));
  slot = driver;
  return driver;
}

void WODBCDriver::LibraryUnloader::operator()(void* library) const {
  os::UnloadSystemLibrary(library);
}

std::shared_ptr<const OdbcEnvironment> WODBCDriver::AcquireEnvironment(OdbcCallRecord& record) {
  std::lock_guard lock(DriverMutex());
  // The driver keeps only a weak pointer, so lock() gives null once the last share is gone, and a
  // new environment is allocated below.
  std::shared_ptr<const OdbcEnvironment> environment = environment_.lock();
  if (environment) return environment;
  OdbcEnvironment allocated = AllocateEnvironment(api_, record);
  if (!allocated) return nullptr;
  environment = std::make_shared<const OdbcEnvironment>(std::move(allocated));
  environment_ = environment;
  return environment;
}

}  // namespace quastor::db

#pragma once

// An ODBC handle owned by one object: freed once, through the driver manager table it was
// allocated from, when the owner lets go of it. Owners declare their handles in the order they
// allocate them (environment, connection, statement), so that they go in reverse.

#include "odbc_headers.h"

#include <utility>

namespace quastor::db {

struct OdbcApi;
struct OdbcCallRecord;

// The handle an entry point takes first, which is where its diagnostics are read.
enum class OdbcHandleKind { kNone, kEnvironment, kConnection, kStatement };

namespace detail {
// SQLFreeEnv, SQLFreeConnect or SQLFreeStmt(SQL_DROP), recorded in `record` (and so told to the
// diagnostics sink when it fails).
void FreeOdbcHandle(const OdbcApi& api, OdbcCallRecord& record, OdbcHandleKind kind,
                    SQLHANDLE handle);
// The same, recorded where nobody asks for it but the sink.
void FreeOdbcHandle(const OdbcApi& api, OdbcHandleKind kind, SQLHANDLE handle);
}  // namespace detail

template <OdbcHandleKind Kind>
class OdbcHandle {
 public:
  OdbcHandle() = default;
  // Takes over a handle that `api` allocated; `api` must outlive it.
  OdbcHandle(const OdbcApi& api, SQLHANDLE handle) : api_(&api), handle_(handle) {}
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  OdbcHandle(OdbcHandle&& other) noexcept
      : api_(other.api_), handle_(std::exchange(other.handle_, SQLHANDLE{})) {}
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      api_ = other.api_;
      handle_ = std::exchange(other.handle_, SQLHANDLE{});
    }
    return *this;
  }
  ~OdbcHandle() { Reset(); }

  SQLHANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

  // Frees the handle; nothing happens when there is none, so a second call is harmless.
  void Reset() {
    if (handle_ != SQL_NULL_HANDLE) detail::FreeOdbcHandle(*api_, Kind, Take());
  }
  // The same, with the free call recorded in `record` as the owner's last call.
  void Reset(OdbcCallRecord& record) {
    if (handle_ != SQL_NULL_HANDLE) detail::FreeOdbcHandle(*api_, record, Kind, Take());
  }

 private:
  SQLHANDLE Take() { return std::exchange(handle_, SQLHANDLE{}); }

  const OdbcApi* api_ = nullptr;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

using OdbcEnvironment = OdbcHandle<OdbcHandleKind::kEnvironment>;
using OdbcConnection = OdbcHandle<OdbcHandleKind::kConnection>;
using OdbcStatement = OdbcHandle<OdbcHandleKind::kStatement>;

// SQLAllocEnv, SQLAllocConnect and SQLAllocStmt, recorded in `record`: the new handle, or none
// when the call failed.
OdbcEnvironment AllocateEnvironment(const OdbcApi& api, OdbcCallRecord& record);
OdbcConnection AllocateConnection(const OdbcApi& api, OdbcCallRecord& record, SQLHENV environment);
OdbcStatement AllocateStatement(const OdbcApi& api, OdbcCallRecord& record, SQLHDBC connection);

}  // namespace quastor::db

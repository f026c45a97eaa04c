// The connect in UTF-16 (SQLDriverConnectW): the driver manager and the driver convert the text
// for their server, so a password with a character outside the ANSI code page, or one that a
// UTF-8 server stores differently from its ANSI bytes ("hasło" under code page 1250), logs in.
// Through SQLDriverConnect the ANSI bytes reached the server unchanged and were refused, and a
// character the code page lacks could not be sent at all. Only a driver manager without the wide
// entry point still gets the ANSI connect, with that limit.
#include "driver_connect.h"

#include "os/erase_secret.h"
#include "os/text.h"
#include "transaction.h"

#include <windows.h>

#include <climits>
#include <optional>
#include <vector>

namespace quastor::db {
namespace {

constexpr std::string_view kNotInCodePage =
    "the user name or the password holds a character that the ANSI code page lacks, and the "
    "driver manager has no SQLDriverConnectW";

// UTF-16 that may carry the password: sized once, so that nothing is left behind by growing,
// and erased before it is freed.
class WideSecret {
 public:
  WideSecret() = default;
  WideSecret(const WideSecret&) = delete;
  WideSecret& operator=(const WideSecret&) = delete;
  ~WideSecret() { os::EraseSecret(text_.data(), text_.size() * sizeof(wchar_t)); }

  // The text as UTF-16 with its NUL; false for bytes that are no UTF-8 (or too many of them).
  bool AssignUtf8(std::string_view utf8) { return Assign(CP_UTF8, MB_ERR_INVALID_CHARS, utf8); }
  // The same from the ANSI code page, as MultiByteToWideChar maps it: the driver manager maps a
  // data source name back the same way.
  bool AssignAnsi(std::string_view ansi) { return Assign(CP_ACP, 0, ansi); }

  SQLWCHAR* data() { return reinterpret_cast<SQLWCHAR*>(text_.data()); }
  std::wstring_view view() const {
    return text_.empty() ? std::wstring_view() : std::wstring_view(text_.data(), text_.size() - 1);
  }

 private:
  bool Assign(UINT code_page, DWORD flags, std::string_view text) {
    if (text.size() > INT_MAX) return false;
    const int size = static_cast<int>(text.size());
    const int length =
        text.empty() ? 0 : MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if (length < 0 || (length == 0 && !text.empty())) return false;
    std::vector<wchar_t> converted(static_cast<std::size_t>(length) + 1, L'\0');
    if (length != 0 && MultiByteToWideChar(code_page, flags, text.data(), size, converted.data(),
                                           length) != length) {
      os::EraseSecret(converted.data(), converted.size() * sizeof(wchar_t));
      return false;
    }
    os::EraseSecret(text_.data(), text_.size() * sizeof(wchar_t));
    text_.swap(converted);  // the old buffer, erased, goes with `converted`
    return true;
  }

  std::vector<wchar_t> text_;
};

// Connect text (UTF-8) in the ANSI code page; nullopt when a character has no equivalent there.
std::optional<os::Secret> Utf8ToAnsiSecret(std::string_view utf8) {
  WideSecret wide;
  if (!wide.AssignUtf8(utf8)) return std::nullopt;
  return os::WideToLocaleSecret(wide.view());
}

bool ConnectWide(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  constexpr SQLSMALLINT kCompletedSize = 1024;
  // The name as listed in the ANSI code page, the rest UTF-8; ';', '{' and '}' are single bytes
  // in UTF-8, so the quoting holds for the wide text as it does for the bytes.
  WideSecret data_source;
  data_source.AssignAnsi(request.data_source);
  const std::optional<std::string> data_source_utf8 = os::WideToUtf8(data_source.view());
  WideSecret connect_string;
  if (!data_source_utf8 ||
      !connect_string.AssignUtf8(
          BuildConnectString(request.user, request.password, *data_source_utf8).view())) {
    // Connect text from the boxes is UTF-8 by WideToConnectText; other bytes are refused, not
    // guessed at.
    RecordFailure(record, kOdbcEntryPoint<&OdbcApi::DriverConnectW>.name,
                  "the connect string cannot be converted to UTF-16");
    return false;
  }
  // What the driver says comes through SQLError in the ANSI code page: the password is hidden
  // in that form (UTF-8 when the code page cannot hold it, so that something is hidden).
  const std::optional<os::Secret> ansi_password = Utf8ToAnsiSecret(request.password);
  const std::string_view hidden = ansi_password ? ansi_password->view() : request.password;
  SQLWCHAR completed[kCompletedSize] = {};
  const SQLRETURN rc = CallOdbcHiding<&OdbcApi::DriverConnectW>(
      hidden, api, record, request.connection, request.owner_window, connect_string.data(),
      SQLSMALLINT{SQL_NTS}, completed, kCompletedSize, static_cast<SQLSMALLINT*>(nullptr),
      request.completion);
  // The completed string carries the password too.
  os::EraseSecret(completed, sizeof completed);
  return Succeeded(rc);
}

}  // namespace

bool ConnectDriver(const OdbcApi& api, OdbcCallRecord& record, const ConnectRequest& request) {
  if (api.DriverConnectW != nullptr) return ConnectWide(api, record, request);
  const std::optional<os::Secret> user = Utf8ToAnsiSecret(request.user);
  const std::optional<os::Secret> password = Utf8ToAnsiSecret(request.password);
  if (!user || !password) {
    // Never sent in a changed form: it fails as a wrong password does, without the driver.
    RecordFailure(record, kOdbcEntryPoint<&OdbcApi::DriverConnect>.name,
                  std::string(kNotInCodePage));
    return false;
  }
  return ConnectDriverAnsi(api, record, request, user->view(), password->view());
}

}  // namespace quastor::db

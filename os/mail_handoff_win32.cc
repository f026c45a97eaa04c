// Simple MAPI of mapi32.dll, which hands the message to the default mail client's provider.
// MAPISendMailW where it exists (Windows 8 and later), else, or where the provider answers that
// it takes no Unicode, MAPISendMail in the ANSI code page.
#include "mail_handoff.h"

#include "encoded_text_win32.h"
#include "system_library.h"

#include <windows.h>

#include <mapi.h>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quastor::os {
namespace {

// The wide structures of Simple MAPI, laid out as mapi32.dll takes them (the cross compiler's
// mapi.h declares only the ANSI ones).
struct MapiRecipDescW {
  ULONG ulReserved;
  ULONG ulRecipClass;
  PWSTR lpszName;
  PWSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
};

struct MapiFileDescW {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  PWSTR lpszPathName;
  PWSTR lpszFileName;
  LPVOID lpFileType;
};

struct MapiMessageW {
  ULONG ulReserved;
  PWSTR lpszSubject;
  PWSTR lpszNoteText;
  PWSTR lpszMessageType;
  PWSTR lpszDateReceived;
  PWSTR lpszConversationID;
  FLAGS flFlags;
  MapiRecipDescW* lpOriginator;
  ULONG nRecipCount;
  MapiRecipDescW* lpRecips;
  ULONG nFileCount;
  MapiFileDescW* lpFiles;
};

using SendMailWFunction = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, MapiMessageW*, FLAGS, ULONG);

// MAPISendMailW's answer when the provider takes only the ANSI call (the cross compiler's
// mapi.h lacks it).
constexpr ULONG kMapiUnicodeNotSupported = 27;

// The mail client's own dialog with the message, and its logon when it needs one: the user
// sends, never this program.
constexpr FLAGS kSendFlags = MAPI_DIALOG | MAPI_LOGON_UI;
// The attachment goes at no particular place of the text.
constexpr ULONG kNoPosition = 0xFFFFFFFF;

class Mapi32 {
 public:
  Mapi32() {
    std::string error;
    library_ = LoadSystemLibrary("mapi32.dll", error);
  }
  ~Mapi32() {
    if (library_ != nullptr) UnloadSystemLibrary(library_);
  }
  Mapi32(const Mapi32&) = delete;
  Mapi32& operator=(const Mapi32&) = delete;

  void* Find(const char* name) const {
    return library_ != nullptr ? FindEntryPoint(library_, name) : nullptr;
  }

 private:
  void* library_ = nullptr;
};

MailHandoff HandoffOf(ULONG result) {
  switch (result) {
    case SUCCESS_SUCCESS:
      return MailHandoff::kTaken;
    case MAPI_USER_ABORT:
      return MailHandoff::kCancelledByUser;
    case MAPI_E_ATTACHMENT_NOT_FOUND:
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
      return MailHandoff::kAttachmentRefused;
    case MAPI_E_FAILURE:
    case MAPI_E_INSUFFICIENT_MEMORY:
    case MAPI_E_NOT_SUPPORTED:
    case kMapiUnicodeNotSupported:
      return MailHandoff::kMailProgramFailed;
    default:
      // MAPI_E_LOGIN_FAILURE and every other refusal: no mail program took the message.
      return MailHandoff::kNoMailProgram;
  }
}

// An empty text where one cannot be converted exactly: Simple MAPI then refuses the message.
std::wstring Wide(const Utf8Text& text) { return Utf8ToWideExact(text).value_or(std::wstring()); }

// The message, its texts in one character type: what the two calls of Simple MAPI take. The
// structures that the call gets point into it.
template <typename String>
struct MessageTexts {
  String to;
  String address;
  String subject;
  String body;
  String path;
  String name;
};

MessageTexts<std::wstring> WideMessage(const MailDraft& draft) {
  const std::wstring to = Wide(draft.to);
  return {
      to,
      L"SMTP:" + to,
      Wide(draft.subject),
      Wide(draft.body),
      NativePathToWide(NativePath(draft.attachment_folder.bytes() + '\\' + draft.attachment_name))
          .value_or(std::wstring()),
      Wide(Utf8Text(draft.attachment_name))};
}

// Text in the ANSI code page; best-fitted where the code page lacks a character (the words of
// the message read well enough so).
std::string Ansi(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), length,
                        nullptr, nullptr);
  }
  return ansi;
}

// The file's path in the ANSI code page naming exactly this file: its short form where the
// long one has characters the code page lacks; nullopt when no form converts without loss (a
// best-fitted name would be another file or none).
std::optional<std::string> ExactAnsiPath(const std::wstring& path) {
  const DWORD needed = GetShortPathNameW(path.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring short_path(needed, L'\0');
  const DWORD length = GetShortPathNameW(path.c_str(), short_path.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  short_path.resize(length);
  BOOL lossy = FALSE;
  const int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, short_path.data(),
                          static_cast<int>(short_path.size()), nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, short_path.data(),
                      static_cast<int>(short_path.size()), ansi.data(), size, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return ansi;
}

// The same message in the ANSI code page; nullopt when the attachment's path has no exact form
// there.
std::optional<MessageTexts<std::string>> AnsiMessage(const MessageTexts<std::wstring>& wide) {
  std::optional<std::string> path = ExactAnsiPath(wide.path);
  if (!path) return std::nullopt;
  return MessageTexts<std::string>{Ansi(wide.to),   Ansi(wide.address), Ansi(wide.subject),
                                   Ansi(wide.body), std::move(*path),   Ansi(wide.name)};
}

// One recipient and one attachment, as both calls take them; the provider's own answer.
template <typename Message, typename Send, typename String>
ULONG SendMessageTexts(Send send, MessageTexts<String>& texts, std::uintptr_t parent) {
  using Recipient = std::remove_pointer_t<decltype(Message::lpRecips)>;
  using File = std::remove_pointer_t<decltype(Message::lpFiles)>;
  Recipient recipient{0, MAPI_TO, texts.to.data(), texts.address.data(), 0, nullptr};
  File file{0, 0, kNoPosition, texts.path.data(), texts.name.data(), nullptr};
  Message message{};
  message.lpszSubject = texts.subject.data();
  message.lpszNoteText = texts.body.data();
  message.nRecipCount = 1;
  message.lpRecips = &recipient;
  message.nFileCount = 1;
  message.lpFiles = &file;
  return send(0, parent, &message, kSendFlags, 0);
}

}  // namespace

MailHandoff HandToMailProgram(const MailDraft& draft, std::uintptr_t parent_window) {
  const Mapi32 mapi;
  const auto send_ansi = reinterpret_cast<LPMAPISENDMAIL>(mapi.Find("MAPISendMail"));
  MessageTexts<std::wstring> message = WideMessage(draft);
  if (const auto send_wide = reinterpret_cast<SendMailWFunction>(mapi.Find("MAPISendMailW"))) {
    const ULONG result = SendMessageTexts<MapiMessageW>(send_wide, message, parent_window);
    // An older provider takes only the ANSI call: the same message once more so.
    if (result != kMapiUnicodeNotSupported || send_ansi == nullptr) return HandoffOf(result);
  }
  if (send_ansi == nullptr) return MailHandoff::kNoMailProgram;
  std::optional<MessageTexts<std::string>> ansi = AnsiMessage(message);
  if (!ansi) return MailHandoff::kAttachmentPathUnusable;
  return HandoffOf(SendMessageTexts<MapiMessage>(send_ansi, *ansi, parent_window));
}

}  // namespace quastor::os

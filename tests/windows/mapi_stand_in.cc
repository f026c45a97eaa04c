// A stand-in Simple MAPI provider: the DLL that mapi32.dll hands MAPISendMail(W) to when the
// registry names it as the default mail client (HKLM\Software\Clients\Mail). It records what
// it got, one "key=value" a line in UTF-8, each call after the one before, in the file named by
// QUASTOR_TEST_MAPI_RECORD, and answers as QUASTOR_TEST_MAPI_ANSWER says: "success", "abort"
// (the user closed the mail unsent), "login-failure", "failure", "memory", "attachment" (the
// file not found), "attachment-open", "not-supported", or "unicode": MAPISendMailW refuses
// with MAPI_E_UNICODE_NOT_SUPPORTED and MAPISendMail succeeds; or "hang": the call records and
// never returns, without handling its thread's messages, as a mail client does that holds the
// call while its own compose window, in its own process, is open.
#include <windows.h>

#include <mapi.h>

#include <string>

namespace {

// Not in the cross compiler's mapi.h.
constexpr ULONG kMapiUnicodeNotSupported = 27;

// The wide structures, declared here on their own so that a layout the program gets wrong
// shows as a wrong record.
struct RecipientW {
  ULONG reserved;
  ULONG recipient_class;
  PWSTR name;
  PWSTR address;
  ULONG entry_id_size;
  LPVOID entry_id;
};
struct FileW {
  ULONG reserved;
  ULONG flags;
  ULONG position;
  PWSTR path_name;
  PWSTR file_name;
  LPVOID file_type;
};
struct MessageW {
  ULONG reserved;
  PWSTR subject;
  PWSTR note_text;
  PWSTR message_type;
  PWSTR date_received;
  PWSTR conversation_id;
  FLAGS flags;
  RecipientW* originator;
  ULONG recipient_count;
  RecipientW* recipients;
  ULONG file_count;
  FileW* files;
};

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::wstring FromAnsi(const char* text) {
  if (text == nullptr) return L"(null)";
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  return wide;
}

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

void Record(const std::string& lines) {
  const std::wstring path = Environment(L"QUASTOR_TEST_MAPI_RECORD");
  if (path.empty()) return;
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
  CloseHandle(file);
}

ULONG Answer(bool wide_call) {
  const std::wstring answer = Environment(L"QUASTOR_TEST_MAPI_ANSWER");
  if (answer == L"hang") Sleep(INFINITE);
  if (answer == L"abort") return MAPI_USER_ABORT;
  if (answer == L"login-failure") return MAPI_E_LOGIN_FAILURE;
  if (answer == L"failure") return MAPI_E_FAILURE;
  if (answer == L"memory") return MAPI_E_INSUFFICIENT_MEMORY;
  if (answer == L"attachment") return MAPI_E_ATTACHMENT_NOT_FOUND;
  if (answer == L"attachment-open") return MAPI_E_ATTACHMENT_OPEN_FAILURE;
  if (answer == L"not-supported") return MAPI_E_NOT_SUPPORTED;
  if (answer == L"unicode" && wide_call) return kMapiUnicodeNotSupported;
  return SUCCESS_SUCCESS;
}

std::string Common(const char* call, ULONG_PTR parent, FLAGS flags) {
  return std::string("call=") + call + "\nparent=" + (parent != 0 ? "window" : "none") +
         "\nflags=" + std::to_string(flags) + "\n";
}

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI
    MAPISendMailW(LHANDLE, ULONG_PTR parent, MessageW* message, FLAGS flags, ULONG) {
  std::string lines = Common("MAPISendMailW", parent, flags);
  lines += "subject=" + Utf8(Text(message->subject)) + "\n";
  lines += "body=" + Utf8(Text(message->note_text)) + "\n";
  for (ULONG i = 0; i < message->recipient_count; ++i) {
    lines += "to=" + std::to_string(message->recipients[i].recipient_class) + " " +
             Utf8(Text(message->recipients[i].name)) + " " +
             Utf8(Text(message->recipients[i].address)) + "\n";
  }
  for (ULONG i = 0; i < message->file_count; ++i) {
    lines += "file=" + Utf8(Text(message->files[i].path_name)) + "\n";
    lines += "file_name=" + Utf8(Text(message->files[i].file_name)) + "\n";
  }
  Record(lines);
  return Answer(true);
}

extern "C" __declspec(dllexport) ULONG WINAPI
    MAPISendMail(LHANDLE, ULONG_PTR parent, lpMapiMessage message, FLAGS flags, ULONG) {
  std::string lines = Common("MAPISendMail", parent, flags);
  lines += "subject=" + Utf8(FromAnsi(message->lpszSubject)) + "\n";
  lines += "body=" + Utf8(FromAnsi(message->lpszNoteText)) + "\n";
  for (ULONG i = 0; i < message->nRecipCount; ++i) {
    lines += "to=" + std::to_string(message->lpRecips[i].ulRecipClass) + " " +
             Utf8(FromAnsi(message->lpRecips[i].lpszName)) + " " +
             Utf8(FromAnsi(message->lpRecips[i].lpszAddress)) + "\n";
  }
  for (ULONG i = 0; i < message->nFileCount; ++i) {
    lines += "file=" + Utf8(FromAnsi(message->lpFiles[i].lpszPathName)) + "\n";
    lines += "file_name=" + Utf8(FromAnsi(message->lpFiles[i].lpszFileName)) + "\n";
  }
  Record(lines);
  return Answer(false);
}

// Whether the top-level window with the given caption answers its messages: how the tests tell
// a window whose thread works on from one whose thread is stuck in a call (the system's
// IsHungAppWindow, and a WM_NULL sent with a bound). Prints "hung=<0|1> answered=<0|1>".
//   window_answers.exe <caption>
// Exit code 0 when it answers, 3 when it does not, 1 when there is no such window.
#include <windows.h>

#include <cstdio>

namespace {

// As long as a window may take to answer on a busy machine; a stuck one never does.
constexpr UINT kAnswerBoundMs = 5000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  HWND window = FindWindowA(nullptr, argv[1]);
  if (window == nullptr) return 1;
  const bool hung = IsHungAppWindow(window) != FALSE;
  DWORD_PTR result = 0;
  const bool answered =
      SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerBoundMs, &result) != 0;
  std::printf("hung=%d answered=%d\n", hung ? 1 : 0, answered ? 1 : 0);
  return !hung && answered ? 0 : 3;
}

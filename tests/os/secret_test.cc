// The Secret that carries the password: every buffer it frees has been erased first, moving
// hands the one buffer over, and the password box's conversion gives the same bytes as the
// plain one.

#include "os/secret.h"
#include "os/encoded_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quastor::os {
namespace {

constexpr std::string_view kPassword = "Geheim-Passwort-42";

// What the allocator saw: how many blocks it handed out and the bytes of each block as it got
// it back, just before freeing it.
struct AllocationLog {
  int allocated = 0;
  std::vector<std::string> freed;
};

template <typename T>
struct InspectingAllocator {
  using value_type = T;
  explicit InspectingAllocator(AllocationLog* log) : log(log) {}
  template <typename U>
  InspectingAllocator(const InspectingAllocator<U>& other) : log(other.log) {}
  T* allocate(std::size_t n) {
    ++log->allocated;
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) {
    log->freed.emplace_back(reinterpret_cast<const char*>(p), n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  friend bool operator==(const InspectingAllocator& a, const InspectingAllocator& b) {
    return a.log == b.log;
  }
  AllocationLog* log;
};

using InspectedSecret = BasicSecret<InspectingAllocator<char>>;

bool AllZero(const std::string& block) {
  return std::all_of(block.begin(), block.end(), [](char c) { return c == '\0'; });
}

void ExpectEveryFreedBlockErased(const AllocationLog& log) {
  for (const std::string& block : log.freed) {
    EXPECT_TRUE(AllZero(block)) << "a freed block still holds [" << block << "]";
  }
}

TEST(SecretTest, EveryBufferItLetsGoOfIsErased) {
  AllocationLog log;
  {
    InspectingAllocator<char> allocator(&log);
    InspectedSecret secret(allocator);
    // One byte at a time, as a conversion appends: it grows into new buffers several times.
    for (char c : kPassword) secret.push_back(c);
    secret.append(kPassword);
    EXPECT_EQ(secret.view(), std::string(kPassword) + std::string(kPassword));
    EXPECT_GT(log.allocated, 2);

    InspectedSecret replaced(kPassword, allocator);
    replaced =
        InspectedSecret("anderes", allocator);  // the old password goes with the reassignment
    EXPECT_EQ(replaced, "anderes");

    InspectedSecret shortened(kPassword, allocator);
    shortened.resize(3);
    EXPECT_EQ(shortened, kPassword.substr(0, 3));
    // The cut-off bytes would stay in the buffer, behind the end, unless erased.
    const std::string behind_the_end(shortened.c_str() + 3, shortened.capacity() - 3);
    EXPECT_TRUE(AllZero(behind_the_end)) << behind_the_end;
    shortened.resize(8);
    EXPECT_EQ(shortened.view(), std::string(kPassword.substr(0, 3)) + std::string(5, '\0'));
  }
  EXPECT_EQ(static_cast<int>(log.freed.size()), log.allocated);
  ExpectEveryFreedBlockErased(log);
}

TEST(SecretTest, MovingHandsTheOneBufferOver) {
  AllocationLog log;
  InspectingAllocator<char> allocator(&log);
  InspectedSecret source(kPassword, allocator);
  const char* buffer = source.c_str();
  const int allocated = log.allocated;

  InspectedSecret moved(std::move(source));
  EXPECT_TRUE(source.empty());
  EXPECT_EQ(std::string_view(source.c_str()), "");
  EXPECT_EQ(moved.c_str(), buffer);
  EXPECT_EQ(moved, kPassword);

  InspectedSecret assigned(allocator);
  assigned = std::move(moved);
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(assigned.c_str(), buffer);
  EXPECT_EQ(log.allocated, allocated);  // no copy was made on the way
  EXPECT_TRUE(log.freed.empty());

  // A copy is asked for by name and has a buffer of its own.
  InspectedSecret copy = assigned.Copy();
  EXPECT_NE(copy.c_str(), assigned.c_str());
  EXPECT_EQ(copy, kPassword);
}

TEST(SecretTest, TheBoxConversionGivesThePlainOnesBytes) {
  const std::wstring cases[] = {
      L"",
      L"geheim",
      L"p\u00E4ssw\u00F6rt",  // in Latin-1, UTF-8 and the Windows code pages
      L"\u20AC-Zeichen",      // not in Latin-1
      L"a;b}c{",
      std::wstring(300, L'\u00DF'),                   // longer than any first guess at the size
      std::wstring(1, static_cast<wchar_t>(0xD800)),  // a lone surrogate: no text at all
  };
  // The plain C locale goes through UTF-8 on Linux, a named one through the C library.
  for (const char* locale : {"C", "C.UTF-8"}) {
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const std::wstring& text : cases) {
      const std::optional<AnsiText> plain = WideToAnsi(text);
      const std::optional<AnsiSecret> secret = WideToAnsiSecret(text);
      ASSERT_EQ(secret.has_value(), plain.has_value()) << locale << ", " << text.size();
      if (plain) {
        EXPECT_EQ(secret->view(), plain->view()) << locale << ", " << text.size();
      }
    }
  }
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace quastor::os

// Compile-time only (built with the tests, never run): the kinds of text of os/encoded_text.h
// cannot stand in for one another. Each assertion would fail if the kinds were plain strings, so
// that a change back to strings, or an implicit conversion added to one of them, stops the build
// here.
#include "os/encoded_text.h"

#include <string>
#include <type_traits>

namespace quastor::os {
namespace {

// True when a `From` reaches a `To` without a conversion function: implicitly, or by naming the
// target type.
template <typename From, typename To>
constexpr bool kPassesAs = std::is_convertible_v<From, To> || std::is_constructible_v<To, From>;

// Neither reaches the other.
template <typename A, typename B>
constexpr bool kApart = !kPassesAs<A, B> && !kPassesAs<B, A>;

static_assert(kApart<NativePath, Utf8Text>, "a path passes as the window's text");
static_assert(kApart<NativePath, AnsiText>, "a path passes as the driver's text");
static_assert(kApart<NativePath, ConnectText>, "a path passes as connect text");
static_assert(kApart<AnsiText, Utf8Text>, "the driver's text passes as the window's");
static_assert(kApart<AnsiText, ConnectText>, "the driver's text passes as connect text");
static_assert(kApart<ConnectText, Utf8Text>, "connect text passes as the window's text");
static_assert(kApart<AnsiSecret, ConnectSecret>, "an ANSI password passes as connect text");
// Made from bytes only where named; never back to bare bytes unnoticed.
static_assert(!std::is_convertible_v<std::string, Utf8Text>);
static_assert(!std::is_convertible_v<std::string, NativePath>);
static_assert(!std::is_convertible_v<NativePath, std::string>);
static_assert(!std::is_convertible_v<AnsiText, std::string>);

// The boundaries' own functions take only their kind: a path is no text for the window, and
// text of the window or the driver is no path.
template <typename T>
constexpr bool kShowsAsPath = requires(const T& text) {
  PathForShowing(text);
};
template <typename T>
constexpr bool kShowsAsAnsi = requires(const T& text) {
  AnsiToUtf8ForShowing(text);
};
template <typename T>
constexpr bool kGoesToAnsiAsConnect = requires(const T& text) {
  ConnectTextToAnsi(text);
};

static_assert(kShowsAsPath<NativePath> && !kShowsAsPath<Utf8Text> && !kShowsAsPath<AnsiText>);
static_assert(kShowsAsAnsi<AnsiText> && !kShowsAsAnsi<NativePath> && !kShowsAsAnsi<ConnectText>);
static_assert(kGoesToAnsiAsConnect<ConnectText> && !kGoesToAnsiAsConnect<AnsiText>);

}  // namespace
}  // namespace quastor::os

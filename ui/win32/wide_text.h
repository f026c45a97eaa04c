#pragma once

#include <string>
#include <string_view>

namespace quastor::ui::win32 {

// The class library's texts are UTF-8; the system's wide functions show every character of
// them, whatever the ANSI code page. Invalid bytes become U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);

}  // namespace quastor::ui::win32

// The odbc.ini section scanner. Every name it returns must be free of surrounding blanks and
// must stand between a '[' opening its line (after blanks) and the first ']' of that line; and
// it must return one name for each such line, in file order.

#include "db/registry_key.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "%s: [%s]\n", what, name.c_str());
  std::abort();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The raw text between '[' and the first ']' of each line that opens with '[' after blanks.
std::vector<std::string_view> BracketedLineContents(std::string_view text) {
  std::vector<std::string_view> contents;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (line.empty() || line.front() != '[') continue;
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos) contents.push_back(line.substr(1, close - 1));
  }
  return contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> names = quastor::db::OdbcIniSectionNames(text);
  const std::vector<std::string_view> contents = BracketedLineContents(text);

  if (names.size() != contents.size())
    Fail("wrong number of sections", std::to_string(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()))) {
      Fail("blank around a name", name);
    }
    // The name is the bracketed text less the blanks around it: nothing else removed or added.
    const std::string_view content = contents[i];
    const std::size_t offset = content.find(name);
    if (offset == std::string_view::npos) Fail("name not between the brackets", name);
    const std::string_view before = content.substr(0, offset);
    const std::string_view after = content.substr(offset + name.size());
    const auto all_blank = [](std::string_view s) {
      return s.find_first_not_of(" \t") == std::string_view::npos;
    };
    if (!all_blank(before) || !all_blank(after)) Fail("more than blanks trimmed", name);
  }
  return 0;
}

#include "check/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quastor::check {
namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// iconv's descriptor, closed with the object.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // The whole input converted; each byte that cannot be converted is skipped and stands as
  // `replacement` in the output.
  std::string Convert(std::string_view input, std::string_view replacement) {
    std::string output;
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    while (in_left > 0) {
      char* out = buffer;
      std::size_t out_left = sizeof buffer;
      const std::size_t converted = iconv(descriptor_, &in, &in_left, &out, &out_left);
      const int error = errno;
      output.append(buffer, static_cast<std::size_t>(out - buffer));
      if (converted != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      // An invalid or incomplete sequence: one byte stands for it, then on.
      output.append(replacement);
      ++in;
      --in_left;
      iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    }
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    iconv(descriptor_, nullptr, nullptr, &out, &out_left);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    return output;
  }

 private:
  iconv_t descriptor_;
};

std::string CodePageName(unsigned code_page) {
  if (code_page == 65001) return "UTF-8";
  return "CP" + std::to_string(code_page);
}

// Taken once: the locale does not change while the program runs.
const std::string& ConsoleCodeset() {
  static const std::string codeset = [] {
    const char* name = nl_langinfo(CODESET);
    return std::string(name != nullptr && *name != '\0' ? name : "ANSI_X3.4-1968");
  }();
  return codeset;
}

bool ConsoleIsUtf8() { return ConsoleCodeset() == "UTF-8"; }

// One converter for each pair of character sets, opened at its first use: a run over many
// files opens none per value.
Converter& CachedConverter(const std::string& to, const std::string& from) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<Converter>> converters;
  std::unique_ptr<Converter>& converter = converters[{to, from}];
  if (!converter) converter = std::make_unique<Converter>(to, from);
  return *converter;
}

std::FILE* File(Stream stream) { return stream == Stream::kOutput ? stdout : stderr; }

// Standard output keeps the C library's buffer (a line at a time into a terminal), flushed when
// the program ends; standard error is unbuffered.
void WriteBytes(Stream stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), File(stream));
}

}  // namespace

void PrepareConsole() { std::setlocale(LC_ALL, ""); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string ArgumentToUtf8(const std::string& argument) {
  if (ConsoleIsUtf8()) return argument;
  Converter& converter = CachedConverter("UTF-8", ConsoleCodeset());
  return converter.ok() ? converter.Convert(argument, kReplacementCharacter) : argument;
}

bool CodePageKnown(unsigned code_page) {
  return CachedConverter("UTF-8", CodePageName(code_page)).ok();
}

std::string DecodeToUtf8(std::string_view bytes, unsigned code_page) {
  Converter& converter = CachedConverter("UTF-8", CodePageName(code_page));
  if (!converter.ok()) return std::string();
  return converter.Convert(bytes, kReplacementCharacter);
}

void WriteForPerson(Stream stream, std::string_view utf8) {
  if (ConsoleIsUtf8()) {
    WriteBytes(stream, utf8);
    return;
  }
  // "ä" as "a" or "?" in an ASCII terminal, rather than bytes it would show as garbage.
  Converter& converter = CachedConverter(ConsoleCodeset() + "//TRANSLIT", "UTF-8");
  WriteBytes(stream, converter.ok() ? converter.Convert(utf8, "?") : std::string(utf8));
}

void WriteForProgram(Stream stream, std::string_view utf8) { WriteBytes(stream, utf8); }

}  // namespace quastor::check

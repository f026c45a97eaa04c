#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quastor::check {

// The checker's dealings with its console, one implementation per platform. Everything inside
// the program is UTF-8; the bytes of a report stay in the sender's code page until shown.

// Takes the console's character set into use (the locale on Linux).
void PrepareConsole();

// The program's arguments (without the program's name) as InputFile takes a path: UTF-8 on
// Windows, where they come from the wide command line; on Linux the bytes as given, which name
// the file whatever their encoding.
std::vector<std::string> ProgramArguments(int argc, char** argv);
// An argument in UTF-8, for the output.
std::string ArgumentToUtf8(const std::string& argument);

// Whether text in this Windows code page can be decoded here (65001 is UTF-8).
bool CodePageKnown(unsigned code_page);

// The bytes decoded from the code page into UTF-8; a byte or sequence that the code page does
// not define becomes U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, unsigned code_page);

enum class Stream { kOutput, kError };

// Writes UTF-8 text for a person: in the terminal's encoding, a character it lacks best fitted.
void WriteForPerson(Stream stream, std::string_view utf8);
// Writes UTF-8 text for a program (JSON): as UTF-8 bytes, whatever the locale, except into a
// Windows console, which shows the characters themselves.
void WriteForProgram(Stream stream, std::string_view utf8);

}  // namespace quastor::check

/*
 * Builds and recognises temporary file names from one shared prefix, so that a later replace finds
 * what a killed one left.
 */
#include "report/file_replace.h"

#include <algorithm>

namespace quastor::report {
namespace {

std::string TemporaryPrefix(std::string_view file_name) {
  std::string prefix = ".";
  prefix.append(file_name).append(".part-");
  return prefix;
}

// The C locale's isalnum, whatever the process locale says.
bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string TemporaryFileName(std::string_view file_name, std::string_view suffix) {
  return TemporaryPrefix(file_name).append(suffix);
}

bool IsLeftoverName(std::string_view entry, std::string_view file_name) {
  const std::string prefix = TemporaryPrefix(file_name);
  // The exact length keeps out longer names: for "a.csv" the prefix has 12 characters, so only an
  // entry of 18 goes on to the suffix check.
  if (entry.size() != prefix.size() + kTemporarySuffixLength || !entry.starts_with(prefix)) {
    return false;
  }
  const std::string_view suffix = entry.substr(prefix.size());
  return std::all_of(suffix.begin(), suffix.end(), IsAsciiLetterOrDigit);
}

std::string RandomTemporarySuffix(std::mt19937_64& random) {
  static constexpr char kCharacters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Both bounds are inclusive: sizeof counts 62 characters and the NUL, so the last index is 61
  // and the NUL is never drawn.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
  std::string suffix(kTemporarySuffixLength, ' ');
  for (char& c : suffix) c = kCharacters[pick(random)];
  return suffix;
}

}  // namespace quastor::report

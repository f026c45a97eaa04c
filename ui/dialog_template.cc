/*
 * Finds a dialog template by name in a list of pointers, skipping null entries; the first match
 * wins. Only A to Z are folded, so the result does not depend on the locale.
 */
#include "dialog_template.h"

#include <algorithm>

namespace quastor::ui {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::span<const DialogTemplate* const> templates,
                                         std::string_view name) {
  for (const DialogTemplate* t : templates) {
    if (t != nullptr && EqualIgnoringAsciiCase(t->name, name)) return t;
  }
  return nullptr;
}

}  // namespace quastor::ui

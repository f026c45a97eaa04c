#pragma once

#include <span>
#include <string_view>

namespace quastor::ui {

enum class ItemKind { kGroupBox, kStatic, kEdit, kPushButton };

// Item styles that matter here; every item is visible.
enum ItemStyle : unsigned {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,
  kDisabled = 1u << 2,
  kWordWrap = 1u << 3,  // static text: left aligned with word wrap, else without
  kBorder = 1u << 4,    // edit: border and sunken edge
  kAutoHScroll = 1u << 5,
  kNotify = 1u << 6,
};

// One control of a dialog template; rectangle in dialog units, text UTF-8.
struct DialogItem {
  int id;
  ItemKind kind;
  const char* text;
  int x, y, cx, cy;
  unsigned style;
};

// A dialog template: a fixed-size top-level window with a title bar and a close button, no
// minimise or maximise box. The data of the program's templates is written once; each back end
// builds its windows from it (or from the resource generated from it).
struct DialogTemplate {
  const char* name;
  const char* caption;
  int x, y, cx, cy;  // the client area, in dialog units
  const char* font_face;
  int font_points;
  std::span<const DialogItem> items;
};

// The template of that name; resource names compare without regard to ASCII case. Null when
// there is none.
const DialogTemplate* FindDialogTemplate(std::span<const DialogTemplate* const> templates,
                                         std::string_view name);

}  // namespace quastor::ui

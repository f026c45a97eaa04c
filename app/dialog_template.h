#pragma once

#include <QRect>
#include <QSize>

#include <span>
#include <string_view>

class QFont;
class QFontMetrics;

namespace quastor::app {

enum class ItemKind { kGroupBox, kStatic, kEdit, kPushButton };

// Item styles that matter here.
enum ItemStyle : unsigned {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,
  kDisabled = 1u << 2,
  kWordWrap = 1u << 3,
  kBorder = 1u << 4,
  kAutoHScroll = 1u << 5,
  kNotify = 1u << 6,
};

// One control of a dialog template; rectangles in dialog units, texts UTF-8.
struct DialogItem {
  int id;
  ItemKind kind;
  const char* text;
  int x, y, cx, cy;
  unsigned style;
};

struct DialogTemplate {
  const char* name;
  const char* caption;
  int x, y, cx, cy;  // the client area, in dialog units
  const char* font_face;
  int font_points;
  std::span<const DialogItem> items;
};

// The program's templates by name (case-insensitive, like resource names); null when missing.
const DialogTemplate* FindDialogTemplate(std::string_view name);

// The form font: the face asked for at its size, with a metric-compatible sans serif family
// behind it, because fontconfig knows no alias for the classic face.
QFont DialogFont(const char* face, int points, bool bold = false);

// Dialog base units of a font as the classic dialog manager computes them: the average width
// of the 52 letters A-Z a-z (rounded) and the font's height.
QSize DialogBaseUnits(const QFontMetrics& metrics);

// Dialog units to pixels: x·width/4 and y·height/8, rounded.
QRect MapDialogRect(const QRect& dialog_units, const QSize& base_units);

}  // namespace quastor::app

/*
 * Turns a dialog template into the text of one DIALOG resource: a header, then one CONTROL line
 * per item between BEGIN and END. The class and styles of an item are settled first, then joined
 * with its quoted text, number and position. Items keep the template's order, which becomes their
 * creation order and so the initial tab order.
 */
#include "dialog_resource.h"

#include <string_view>

namespace quastor::ui::win32 {
namespace {

// A resource-script string: a quote inside is doubled.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    quoted += c;
    // The second quote keeps the string open: a"b becomes "a""b".
    if (c == '"') quoted += '"';
  }
  return quoted + '"';
}

// Both pointers refer to string literals, so only the composed style needs storage.
struct ItemClass {
  const char* window_class;
  std::string style;
  const char* extended_style;
};

ItemClass ClassOf(const DialogItem& item) {
  // A set flag brings its own separator, an unset one adds nothing: kGroup alone gives "WS_CHILD |
  // WS_VISIBLE | WS_GROUP".
  const auto with = [&item](unsigned flag, const char* name) {
    return (item.style & flag) != 0 ? std::string(" | ") + name : std::string();
  };
  std::string common = "WS_CHILD | WS_VISIBLE" + with(kDisabled, "WS_DISABLED") +
                       with(kGroup, "WS_GROUP") + with(kTabStop, "WS_TABSTOP");
  switch (item.kind) {
    case ItemKind::kGroupBox:
      return {"BUTTON", "BS_GROUPBOX | " + common, "0"};
    case ItemKind::kStatic:
      return {"STATIC",
              std::string((item.style & kWordWrap) != 0 ? "SS_LEFT" : "SS_LEFTNOWORDWRAP") +
                  with(kNotify, "SS_NOTIFY") + " | " + common,
              "0"};
    // kBorder acts twice here, as a plain style and as the extended client edge.
    case ItemKind::kEdit:
      return {"EDIT",
              std::string("ES_LEFT") + with(kAutoHScroll, "ES_AUTOHSCROLL") +
                  with(kBorder, "WS_BORDER") + " | " + common,
              (item.style & kBorder) != 0 ? "WS_EX_CLIENTEDGE" : "0"};
    case ItemKind::kPushButton:
      break;
  }
  return {"BUTTON", "BS_PUSHBUTTON | " + common, "0"};
}

}  // namespace

std::string DialogResourceScript(const DialogTemplate& dialog) {
  const auto number = [](int n) { return std::to_string(n); };
  std::string script;
  // The name stands unquoted, as a resource identifier rather than a string.
  script += std::string(dialog.name) + " DIALOG " + number(dialog.x) + ", " + number(dialog.y) +
            ", " + number(dialog.cx) + ", " + number(dialog.cy) + "\n";
  // A fixed border: no WS_THICKFRAME, and neither minimise nor maximise box.
  script += "STYLE WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT\n";
  script += "CAPTION " + Quoted(dialog.caption) + "\n";
  script += "FONT " + number(dialog.font_points) + ", " + Quoted(dialog.font_face) + "\n";
  script += "BEGIN\n";
  for (const DialogItem& item : dialog.items) {
    const ItemClass item_class = ClassOf(item);
    script += "  CONTROL " + Quoted(item.text) + ", " + number(item.id) + ", " +
              Quoted(item_class.window_class) + ", " + item_class.style + ", " + number(item.x) +
              ", " + number(item.y) + ", " + number(item.cx) + ", " + number(item.cy) + ", " +
              item_class.extended_style + "\n";
  }
  script += "END\n";
  return script;
}

}  // namespace quastor::ui::win32

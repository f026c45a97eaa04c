/*
 * Describes the login form as constant data in dialog units and supplies the steps that turn it
 * into pixels. A template found by name gives the face and size for the font, that font's metrics
 * give the base units, and these scale each rectangle. The tables are static, so a returned
 * template pointer stays valid.
 */
#include "dialog_template.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <array>
#include <cmath>

namespace quastor::app {
namespace {

// "ID_Form1": the login form.
constexpr std::array kForm1Items{
    DialogItem{102, ItemKind::kGroupBox, "", 5, 5, 190, 90, kGroup},
    DialogItem{104, ItemKind::kStatic,
               "Bitte geben Sie Ihren Benutzernamen und Ihr Passwort für Brimsel ein und drücken "
               "Sie dann auf 'Start'.",
               20, 15, 170, 25, kWordWrap | kNotify},
    DialogItem{106, ItemKind::kStatic, "Benutzername:", 21, 52, 47, 8, kNotify},
    DialogItem{107, ItemKind::kEdit, "", 81, 50, 70, 12, kBorder | kTabStop | kAutoHScroll},
    DialogItem{108, ItemKind::kStatic, "Passwort:", 21, 73, 30, 8, kNotify},
    DialogItem{109, ItemKind::kEdit, "", 81, 70, 70, 13, kBorder | kTabStop | kAutoHScroll},
    DialogItem{110, ItemKind::kPushButton, "Start", 80, 105, 40, 14,
               kDisabled | kGroup | kTabStop},
};

constexpr DialogTemplate kForm1Template{
    "ID_FORM1", "Quastor", 226, 257, 198, 125, "MS Sans Serif", 8, kForm1Items,
};

// The lookup searches only this list; a template left out of it is not found.
constexpr std::array kTemplates{&kForm1Template};

// Multiplies in double, so the product cannot overflow int; halves round away from zero: 5 * 6 / 4
// = 7.5 gives 8.
int MulDivRounded(int value, int numerator, int denominator) {
  return static_cast<int>(
      std::lround(static_cast<double>(value) * numerator / static_cast<double>(denominator)));
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  for (const DialogTemplate* t : kTemplates) {
    if (wanted.compare(QString::fromUtf8(t->name), Qt::CaseInsensitive) == 0) return t;
  }
  return nullptr;
}

QFont DialogFont(const char* face, int points, bool bold) {
  QFont font;
  font.setFamilies(QStringList{QString::fromUtf8(face), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

QSize DialogBaseUnits(const QFontMetrics& metrics) {
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Dividing by 26 yields twice the average width, so adding 1 before halving rounds it: 338 gives
  // 13, then 7.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& dialog_units, const QSize& base_units) {
  const int w = base_units.width();
  const int h = base_units.height();
  // Position and size round separately, so edges can shift by a pixel: at base width 6, x 5 and
  // width 5 end at 16, not 15.
  return {MulDivRounded(dialog_units.x(), w, 4), MulDivRounded(dialog_units.y(), h, 8),
          MulDivRounded(dialog_units.width(), w, 4), MulDivRounded(dialog_units.height(), h, 8)};
}

}  // namespace quastor::app

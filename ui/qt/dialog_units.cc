/*
 * Derives pixel sizes from the font's metrics, so that a form laid out in dialog units grows with
 * its font.
 */
#include "dialog_units.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QStringList>

#include <cmath>

namespace quastor::ui::qt {
namespace {

int MulDivRounded(int value, int numerator, int denominator) {
  // The product is formed as a double, so it cannot overflow int; halves round away from zero,
  // 10.5 to 11 and -10.5 to -11.
  return static_cast<int>(
      std::lround(static_cast<double>(value) * numerator / static_cast<double>(denominator)));
}

}  // namespace

QFont DialogFont(const char* face, int points, bool bold) {
  QFont font;
  font.setFamilies(QStringList{QString::fromUtf8(face), QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(points);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  return font;
}

QSize DialogBaseUnits(const QFontMetrics& metrics) {
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Adding one before halving rounds the average: 340 pixels give 13, then 14 / 2 = 7.
  return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const QRect& dialog_units, const QSize& base_units) {
  const int w = base_units.width();
  const int h = base_units.height();
  // Position and size round separately: at base width 6, x 1 and width 1 both become 2.
  return {MulDivRounded(dialog_units.x(), w, 4), MulDivRounded(dialog_units.y(), h, 8),
          MulDivRounded(dialog_units.width(), w, 4), MulDivRounded(dialog_units.height(), h, 8)};
}

}  // namespace quastor::ui::qt

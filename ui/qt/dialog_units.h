#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QFontMetrics;

namespace quastor::ui::qt {

// The form font: the face asked for at its size, with a metric-compatible sans serif family
// behind it, because fontconfig knows no alias for the classic face.
QFont DialogFont(const char* face, int points, bool bold = false);

// Dialog base units of a font as the classic dialog manager computes them: the average width
// of the 52 letters A-Z a-z (rounded) and the font's height.
QSize DialogBaseUnits(const QFontMetrics& metrics);

// Dialog units to pixels: x·width/4 and y·height/8, rounded.
QRect MapDialogRect(const QRect& dialog_units, const QSize& base_units);

}  // namespace quastor::ui::qt

#pragma once
// Icons drawn in code, so the program needs no image files besides its own SVG.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace dovl {

// The program icon (the bundled SVG; a drawn tile when the SVG cannot be read).
QIcon AppIcon();
// A round tool-bar icon in `color` carrying one character.
QIcon GlyphIcon(const QString& glyph, const QColor& color, int size = 32);
// The status-bar icon: online (green) or offline (grey).
QPixmap LoginStateIcon(bool online, int size = 16);

}  // namespace dovl

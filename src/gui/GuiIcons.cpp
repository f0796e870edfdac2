/*
 * Provides the program icon and draws tool-bar and status icons at run time with QPainter on
 * transparent pixmaps: filled circles with a radial gradient and a darker outline, with or without
 * a white centred character.
 */
#include "GuiIcons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

// The icon resource lives in the static library dovl_gui; it must be registered by name.
static void InitIconResource() { Q_INIT_RESOURCE(dovl); }

namespace dovl {

QIcon AppIcon() {
    // The static local's initialiser registers the resource once, on the first call only.
    static const bool registered = (InitIconResource(), true);
    Q_UNUSED(registered);
    QIcon icon(QStringLiteral(":/dovl/dovl.svg"));
    // An icon from a path that cannot be read still exists but renders no pixmap, so a test render
    // at 32 px decides whether to draw the fallback tile.
    if (!icon.pixmap(32, 32).isNull()) return icon;
    return GlyphIcon(QStringLiteral("鸥"), QColor(40, 110, 210), 64);
}

QIcon GlyphIcon(const QString& glyph, const QColor& color, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Placing the gradient centre up and left of the middle gives a highlight at the top left.
    QRadialGradient g(size * 0.35, size * 0.3, size * 0.8);
    g.setColorAt(0, color.lighter(150));
    g.setColorAt(1, color.darker(115));
    p.setBrush(g);
    p.setPen(QPen(color.darker(140), 1));
    // The 1.5 px inset keeps the 1 px outline inside the pixmap on every side.
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    QFont f = p.font();
    // The character is half the icon size, so 16 px on the default 32 px icon.
    f.setPixelSize(int(size * 0.5));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pm);
}

QPixmap LoginStateIcon(bool online, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = online ? QColor(40, 170, 60) : QColor(150, 150, 150);
    QRadialGradient g(size * 0.35, size * 0.35, size * 0.7);
    g.setColorAt(0, c.lighter(160));
    g.setColorAt(1, c.darker(120));
    p.setBrush(g);
    p.setPen(QPen(c.darker(150), 1));
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    p.end();
    return pm;
}

}  // namespace dovl

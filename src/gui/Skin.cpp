/*
 * Builds the program's colours. The dialog background is converted from a core COLORREF. The
 * accent is derived from a fixed blue by a hue, saturation and brightness adjustment, and the
 * palette uses both. Attach installs the Fusion style and that palette on the application.
 */
#include "Skin.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "app/AppContext.h"

namespace dovl {

QColor Skin::DialogColor() {
    // kDialogColor is a COLORREF: 0x00BBGGRR.
    return QColor(int(kDialogColor & 0xFF), int((kDialogColor >> 8) & 0xFF), int((kDialogColor >> 16) & 0xFF));
}

QColor Skin::Accent(int hue, int saturation, int brightness) {
    // The base accent is a calm blue; the skin adjustment turns its hue and shifts the other
    // two components within their range.
    const QColor base = QColor::fromHsv(205, 170, 205);
    // The hue wraps around. With the default 12 it becomes 205 + 12 = 217. An adjustment of -250
    // gives -45 % 360 = -45, which the next line lifts to 315.
    int h = (base.hsvHue() + hue) % 360;
    if (h < 0) h += 360;
    // Saturation and value are clamped rather than wrapped: a base of 170 with +100 stays at 255.
    const int s = std::clamp(base.hsvSaturation() + saturation, 0, 255);
    const int v = std::clamp(base.value() + brightness, 0, 255);
    return QColor::fromHsv(h, s, v);
}

QPalette Skin::Palette(int hue, int saturation, int brightness) {
    const QColor accent = Accent(hue, saturation, brightness);
    const QColor dialog = DialogColor();
    QPalette p;
    p.setColor(QPalette::Window, dialog);
    p.setColor(QPalette::WindowText, QColor(20, 30, 50));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, dialog.lighter(106));
    p.setColor(QPalette::Text, QColor(20, 20, 20));
    p.setColor(QPalette::Button, dialog.lighter(104));
    p.setColor(QPalette::ButtonText, QColor(20, 30, 50));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent.darker(130));
    p.setColor(QPalette::LinkVisited, accent.darker(160));
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 140, 160));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 140, 160));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 140, 160));
    return p;
}

void Skin::Attach(QApplication& app, int hue, int saturation, int brightness) {
    // When the Fusion style cannot be created the current style stays, but the palette is still
    // applied.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(style);
    app.setPalette(Palette(hue, saturation, brightness));
}

}  // namespace dovl

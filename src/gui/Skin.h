#pragma once
// The look of the program: a Fusion style with a blue palette whose hue is turned by the skin
// hue (12), and the dialog colour RGB(211, 228, 254) as the background of every dialog and form.
#include <QColor>

class QApplication;
class QPalette;

namespace dovl {

class Skin {
public:
    static constexpr int kHue = 12;

    // The colour of every dialog and form background (kDialogColor of the core).
    static QColor DialogColor();
    // The accent colour after the hue/saturation/brightness adjustment.
    static QColor Accent(int hue = kHue, int saturation = 0, int brightness = 0);
    // The whole palette.
    static QPalette Palette(int hue = kHue, int saturation = 0, int brightness = 0);

    // Applies style and palette to the application (the attach and the adjustment in one).
    static void Attach(QApplication& app, int hue = kHue, int saturation = 0, int brightness = 0);
};

}  // namespace dovl

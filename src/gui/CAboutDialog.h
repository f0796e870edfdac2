#pragma once
// The About box: the fixed version line, the ownership notice and the hot-line of the branding.
#include <QDialog>

namespace dovl {

struct BrandingInfo;

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(const BrandingInfo& branding, QWidget* parent = nullptr);
};

}  // namespace dovl

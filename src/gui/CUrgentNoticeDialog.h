#pragma once
// The urgent notice: the service's urgent text and one button "我知道了！".
#include <QDialog>

class QLabel;

namespace dovl {

class CUrgentNoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit CUrgentNoticeDialog(const QString& text, QWidget* parent = nullptr);
    QString Text() const;

private:
    QLabel* m_text;
};

}  // namespace dovl

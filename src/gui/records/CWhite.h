#pragma once
// The abnormal-number reminder: a small window that stays open beside the work (modeless) with
// the time of the check and the count of numbers, the fixed pointer to "短信记录=>异常记录" and
// the reason, and one button "我知道了！".
#include <QDialog>

class QLabel;

namespace dovl {

class CWhite : public QDialog {
    Q_OBJECT
public:
    explicit CWhite(QWidget* parent = nullptr);
    void SetLines(const QString& line1, const QString& line2);
    QString Line1() const;
    QString Line2() const;

private:
    QLabel* m_line1 = nullptr;
    QLabel* m_line2 = nullptr;
};

}  // namespace dovl

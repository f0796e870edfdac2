#pragma once
// The small dialog "接收预览": the number the preview goes to and an optional salutation. OK
// accepts only a valid number (else it says so and stays open) and trims the salutation.
#include <QDialog>

class QLineEdit;

namespace dovl {

class UiPort;

class CPreviewMsg : public QDialog {
    Q_OBJECT
public:
    explicit CPreviewMsg(UiPort& ui, QWidget* parent = nullptr);

    QLineEdit* NumberEdit() const { return m_number; }
    QLineEdit* SalutationEdit() const { return m_salutation; }
    QString Number() const;
    QString Salutation() const;

    void accept() override;

private:
    UiPort& m_ui;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_salutation = nullptr;
};

}  // namespace dovl

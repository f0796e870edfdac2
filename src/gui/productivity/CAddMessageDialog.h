#pragma once
// The phrase editor: one text box, caption "新增用语" or "修改用语". OK hands the text to the
// given check (the core's add or modify); the dialog closes only when it is taken, so a
// refused text stays in the box.
#include <QDialog>
#include <functional>
#include <string>

class QPlainTextEdit;

namespace dovl {

class CAddMessageDialog : public QDialog {
    Q_OBJECT
public:
    using Accept = std::function<bool(const std::string& text)>;
    CAddMessageDialog(const QString& caption, const QString& text, Accept accept, QWidget* parent = nullptr);

    QPlainTextEdit* TextEdit() const { return m_text; }
    QString Text() const;
    // OK: the check, then close when it took the text.
    void OnOK();

private:
    QPlainTextEdit* m_text = nullptr;
    Accept m_accept;
};

}  // namespace dovl

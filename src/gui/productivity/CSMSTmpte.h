#pragma once
// The template picker "短信模版": the account's templates ("序号", "模版内容"); OK closes with the
// chosen one, the context menu "复制模版短信" puts it on the clipboard.
#include <QDialog>
#include <QString>
#include <string>

class QTableWidget;

namespace dovl {

class UiPort;

class CSMSTmpte : public QDialog {
    Q_OBJECT
public:
    // `templateText`: the login's template text, each template ending with "*".
    CSMSTmpte(const std::string& templateText, UiPort& ui, QWidget* parent = nullptr);

    // OK: refuses without a selection, else closes with the template.
    void OnOK();
    // "复制模版短信".
    void CopyTemplate();
    QString Chosen() const { return m_chosen; }
    QTableWidget* List() const { return m_list; }

private:
    QString Selected() const;

    UiPort& m_ui;
    QTableWidget* m_list = nullptr;
    QString m_chosen;
};

}  // namespace dovl

#pragma once
// The phrase picker "从日常用语中插入短语": the phrase folders and phrases; "插入" closes with
// the chosen phrase's text, which the send screens put into their message.
#include <QDialog>
#include <QString>

namespace dovl {

class AppContext;
class CPhrasePanes;
class UiPort;

class CInsertMessageDialog : public QDialog {
    Q_OBJECT
public:
    CInsertMessageDialog(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // "插入": refuses without a chosen phrase, else closes with its text.
    void OnInsert();
    QString Chosen() const { return m_chosen; }
    CPhrasePanes* Panes() const { return m_panes; }

private:
    UiPort& m_ui;
    CPhrasePanes* m_panes = nullptr;
    QString m_chosen;
};

}  // namespace dovl

/*
 * Builds the phrase picker from the shared phrase panes and a button box. The "插入" button and a
 * double-clicked phrase both run OnInsert, which stores the current phrase's text and accepts, so
 * callers should read Chosen only after an accepted exec.
 */
#include "productivity/CInsertMessageDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "UiPort.h"
#include "productivity/CPhrasePanes.h"

namespace dovl {

CInsertMessageDialog::CInsertMessageDialog(AppContext& ctx, UiPort& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setWindowTitle(QStringLiteral("从日常用语中插入短语"));
    resize(640, 400);
    m_panes = new CPhrasePanes(ctx, ui, this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* insert = buttons->addButton(QStringLiteral("插入"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    insert->setDefault(true);
    connect(insert, &QPushButton::clicked, this, &CInsertMessageDialog::OnInsert);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_panes, &CPhrasePanes::phraseActivated, this, &CInsertMessageDialog::OnInsert);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panes, 1);
    layout->addWidget(buttons);
}

void CInsertMessageDialog::OnInsert() {
    // CurrentPhrase gives 0 when no row is selected, so the dialog stays open and m_chosen keeps
    // whatever it held before.
    if (m_panes->CurrentPhrase() == 0) {
        m_ui.MessageBox("请选择要插入的信息!", "提示", MsgIcon::Information);
        return;
    }
    m_chosen = m_panes->CurrentPhraseText();
    accept();
}

}  // namespace dovl

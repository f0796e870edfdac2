/*
 * Builds a three-field password form and hands all three entries, without checking them here, to
 * ChangeOwnPassword along with the frame's context, client and UI port. The dialog closes only
 * when that call returns DialogOutcome::Close, so any other outcome leaves the typed values in
 * place for another try.
 */
#include "admin/CChangePwdDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "admin/SubAccounts.h"

namespace dovl {

CChangePwdDialog::CChangePwdDialog(CMainFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
    setWindowTitle(QStringLiteral("修改密码"));
    auto* form = new QFormLayout(this);
    // Each of the three fields is made the same way: masked with password echo and owned by the
    // dialog.
    auto edit = [this] {
        auto* e = new QLineEdit(this);
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = edit();
    m_new = edit();
    m_confirm = edit();
    form->addRow(QStringLiteral("旧密码："), m_old);
    form->addRow(QStringLiteral("新密码："), m_new);
    form->addRow(QStringLiteral("确认新密码："), m_confirm);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CChangePwdDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CChangePwdDialog::accept() {
    if (ChangeOwnPassword(m_frame.Context(), m_frame.Client(), m_frame.Ui(), m_old->text().toStdString(),
                          m_new->text().toStdString(), m_confirm->text().toStdString()) == DialogOutcome::Close)
        QDialog::accept();
}

}  // namespace dovl

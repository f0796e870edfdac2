/*
 * Shows the session's user name read-only beside an empty field for the new name, and passes both
 * to RenameAdminUser on OK. The dialog closes only on DialogOutcome::Close. The call also receives
 * the address of m_newName, which is the only place NewName() gets its value from.
 */
#include "admin/CModifyAccountDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "admin/SubAccounts.h"
#include "app/AppContext.h"

namespace dovl {

CModifyAccountDialog::CModifyAccountDialog(CMainFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
    setWindowTitle(QStringLiteral("修改帐户"));
    auto* form = new QFormLayout(this);
    // The old name comes from the session, not from typing, and cannot be edited, so a rename
    // always starts from the logged-in name.
    m_old = new QLineEdit(QString::fromStdString(frame.Context().session.UserName), this);
    m_old->setReadOnly(true);
    m_new = new QLineEdit(this);
    form->addRow(QStringLiteral("原帐户名称："), m_old);
    form->addRow(QStringLiteral("新帐户名称："), m_new);
    form->addRow(new QLabel(QStringLiteral("只能修改管理员帐户"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CModifyAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CModifyAccountDialog::accept() {
    if (RenameAdminUser(m_frame.Context(), m_frame.Client(), m_frame.Ui(), m_old->text().toStdString(),
                        m_new->text().toStdString(), &m_newName) == DialogOutcome::Close)
        QDialog::accept();
}

}  // namespace dovl

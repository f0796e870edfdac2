/*
 * Shows the account's details and its sub-users in a modal dialog backed by a SubAccounts model
 * that the dialog owns. The constructor builds the widgets, opens the model, sets the buttons from
 * its distribute right and fills. Each button handler calls one model operation and, when that
 * changes data, rebuilds the whole view from the model with Fill. m_filling marks the time while
 * Fill rebuilds rows so that OnSignChosen ignores it.
 */
#include "admin/CAccountMgrDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "FrameHooks.h"
#include "QtUiPort.h"
#include "admin/CAddAccountDialog.h"
#include "admin/CAllotMsgDialog.h"
#include "admin/CModifyAccountDialog.h"
#include "admin/SubAccounts.h"
#include "app/AppContext.h"

namespace dovl {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CAccountMgrDialog::CAccountMgrDialog(CMainFrame& frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_model(std::make_unique<SubAccounts>(frame.Context(), frame.Client(), frame.Ui())) {
    setWindowTitle(QStringLiteral("用户管理"));
    // The frame's balance exchange also updates its balance pane; without one the model fetches
    // the balance itself.
    if (m_frame.Hooks().queryBalance) m_model->refreshBalance = [f = &m_frame] { f->Hooks().queryBalance(); };
    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The labels start empty, and Fill sets every text from the model's details.
    auto label = [this] { return new QLabel(this); };
    m_userName = label();
    m_account = label();
    m_addr = label();
    m_total = label();
    m_contact = label();
    m_phone = label();
    m_email = label();
    m_unused = label();
    // The details sit in two columns: name and account, address and total, contact and unused,
    // phone and email.
    grid->addWidget(m_userName, 0, 0);
    grid->addWidget(m_account, 0, 1);
    grid->addWidget(m_addr, 1, 0);
    grid->addWidget(m_total, 1, 1);
    grid->addWidget(m_contact, 2, 0);
    grid->addWidget(m_unused, 2, 1);
    grid->addWidget(m_phone, 3, 0);
    grid->addWidget(m_email, 3, 1);
    v->addLayout(grid);

    m_list = new QTableWidget(0, 4, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("用户名称"), QStringLiteral("用户属性"), QStringLiteral("短信余量"),
                                       QStringLiteral("短信落款")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    // Pixel widths for the name, attribute, balance and signature columns.
    const int widths[] = {90, 150, 90, 130};
    for (int i = 0; i < 4; ++i) m_list->setColumnWidth(i, widths[i]);
    v->addWidget(m_list);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        buttons->addWidget(b);
        return b;
    };
    m_delete = button("删除用户");
    m_add = button("添加用户");
    m_reset = button("恢复初始密码");
    m_allot = button("短信分配");
    m_rename = button("修改管理员帐户");
    QPushButton* quit = button("退出");
    v->addLayout(buttons);
    connect(m_delete, &QPushButton::clicked, this, &CAccountMgrDialog::OnDelete);
    connect(m_add, &QPushButton::clicked, this, &CAccountMgrDialog::OnAdd);
    connect(m_reset, &QPushButton::clicked, this, &CAccountMgrDialog::OnReset);
    connect(m_allot, &QPushButton::clicked, this, &CAccountMgrDialog::OnAllot);
    connect(m_rename, &QPushButton::clicked, this, &CAccountMgrDialog::OnRename);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 420);

    // The model is opened before its distribute right is read and before Fill shows its data.
    m_model->Open();
    const bool distribute = m_model->CanDistribute();
    m_allot->setEnabled(distribute);
    // Without the distribute right, both adding users and allotting messages are disabled.
    m_add->setEnabled(distribute);
    Fill();
}

CAccountMgrDialog::~CAccountMgrDialog() = default;

void CAccountMgrDialog::Fill() {
    m_filling = true;
    const AccountDetails& d = m_model->Details();
    m_userName->setText(Q(d.userName));
    m_addr->setText(Q(d.addr));
    m_contact->setText(Q(d.contact));
    m_phone->setText(Q(d.phone));
    m_email->setText(Q(d.email));
    m_account->setText(Q(d.account));
    m_total->setText(Q(d.total));
    m_unused->setText(Q(d.unused));
    // The current row is remembered by index before the rows are cleared. If the list gets
    // shorter, for example row 4 selected and a delete leaving rows 0 to 3, then no row is
    // reselected.
    const int selected = m_list->currentRow();
    m_list->setRowCount(0);
    const auto& rows = m_model->Rows();
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const SubAccountRow& r = rows[static_cast<size_t>(i)];
        m_list->setItem(i, 0, new QTableWidgetItem(Q(r.name)));
        m_list->setItem(i, 1, new QTableWidgetItem(Q(r.kind)));
        m_list->setItem(i, 2, new QTableWidgetItem(QString::number(r.balance)));
        // Admin rows, and every row when the account has no signatures, show the stored signature
        // text as a plain cell.
        if (r.admin || m_model->Signs().empty()) {
            m_list->setItem(i, 3, new QTableWidgetItem(Q(r.signText)));
            continue;
        }
        // A sub-user's signature is chosen in place from the account's signatures.
        auto* combo = new QComboBox(m_list);
        // When no signature id matches the row's signId, the index stays -1 and the combo shows no
        // choice.
        int current = -1;
        for (size_t k = 0; k < m_model->Signs().size(); ++k) {
            combo->addItem(Q(m_model->Signs()[k].text));
            if (m_model->Signs()[k].id == r.signId) current = static_cast<int>(k);
        }
        combo->setCurrentIndex(current);
        // The row index is captured by value; it matches the model row because every change
        // rebuilds all rows through Fill.
        connect(combo, &QComboBox::activated, this, [this, i](int index) { OnSignChosen(i, index); });
        m_list->setCellWidget(i, 3, combo);
    }
    if (selected >= 0 && selected < m_list->rowCount()) m_list->selectRow(selected);
    m_filling = false;
}

void CAccountMgrDialog::OnSignChosen(int row, int signIndex) {
    if (m_filling) return;
    // ChangeSign's result is not checked; the refill below runs either way.
    m_model->ChangeSign(row, signIndex);
    // A refused change shows the signature the service still has.
    Fill();
}

void CAccountMgrDialog::OnDelete() {
    // currentRow is -1 when no row is current. The view is refilled only when Delete reports
    // success.
    if (m_model->Delete(m_list->currentRow())) Fill();
}

void CAccountMgrDialog::OnAdd() {
    // Returns before building the add dialog when the model refuses new users.
    if (!m_model->CanAdd()) return;
    CAddAccountDialog dialog(*m_model, this);
    if (dialog.exec() == QDialog::Accepted) Fill();
}

// Nothing shown changes after a password reset, so there is no refill.
void CAccountMgrDialog::OnReset() { m_model->ResetPassword(m_list->currentRow()); }

void CAccountMgrDialog::OnAllot() {
    // The available count is the session's SMSStock, read when the dialog is built.
    CAllotMsgDialog dialog(*m_model, m_frame.Context().session.SMSStock, this);
    if (dialog.exec() == QDialog::Accepted) Fill();
}

void CAccountMgrDialog::OnRename() {
    CModifyAccountDialog dialog(m_frame, this);
    // An accepted dialog with an empty new name leaves both the model and the view untouched.
    if (dialog.exec() == QDialog::Accepted && !dialog.NewName().empty()) {
        m_model->RenameOwnRow(dialog.NewName());
        Fill();
    }
}

}  // namespace dovl

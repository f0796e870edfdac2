/*
 * Picks phone numbers for a talk group from address-book folders and adds them on OK. Choosing a
 * folder in CFolderTree clears the contact list and loads the picker's first page. Scrolling the
 * list to its bottom asks the picker for the next page, which is appended below. Contact items
 * show the number with any name but carry the bare number in Qt::UserRole. The chosen list
 * therefore holds numbers only, and Commit passes its item texts straight to
 * TalkGroups::AddMembers.
 */
#include "conversation/CAddTalkMemDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "conversation/TalkGroups.h"
#include "widgets/CFolderTree.h"

namespace dovl {

CAddTalkMemDialog::CAddTalkMemDialog(CMainFrame& frame, int groupId, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_group(groupId), m_picker(frame.Context()) {
    setWindowTitle(QStringLiteral(" 添加手机号码"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;
    m_folders = new CFolderTree(frame.Context(), frame.Ui(), this);
    m_contacts = new QListWidget(this);
    m_contacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("添加—>"), this);
    m_remove = new QPushButton(QStringLiteral("删除<—"), this);
    m_all = new QPushButton(QStringLiteral("全选"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_all);
    buttons->addStretch(1);
    m_chosen = new QListWidget(this);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    panes->addWidget(m_folders, 2);
    panes->addWidget(m_contacts, 2);
    panes->addLayout(buttons);
    panes->addWidget(m_chosen, 2);
    layout->addLayout(panes);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &CAddTalkMemDialog::AddSelected);
    connect(m_remove, &QPushButton::clicked, this, &CAddTalkMemDialog::RemoveSelected);
    connect(m_all, &QPushButton::clicked, this, &CAddTalkMemDialog::SelectAll);
    connect(m_folders, &CFolderTree::folderChosen, this, &CAddTalkMemDialog::ShowFolder);
    // valueChanged fires only when the position moves, so a page loads when the user scrolls down
    // to the end.
    connect(m_contacts->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_contacts->verticalScrollBar()->maximum()) LoadMore();
    });
    m_folders->Reload();
    // The starting folder is shown only when the tree reports one above 0.
    if (m_folders->CurrentFolder() > 0) ShowFolder(m_folders->CurrentFolder());
}

void CAddTalkMemDialog::AppendRows(const std::vector<PickerRow>& rows, size_t from) {
    for (size_t i = from; i < rows.size(); ++i) {
        const QString number = QString::fromStdString(rows[i].number);
        const QString name = QString::fromStdString(rows[i].name);
        // The text is the number alone when the name is empty, otherwise number, space, name. For
        // example, number 100 with name A shows "100 A".
        auto* item = new QListWidgetItem(name.isEmpty() ? number : number + QStringLiteral(" ") + name, m_contacts);
        item->setData(Qt::UserRole, number);
    }
}

void CAddTalkMemDialog::ShowFolder(int folder) {
    m_contacts->clear();
    // The list is cleared before the folder check. A folder id of 0 or below, or a failed first
    // page, therefore leaves it empty.
    if (folder <= 0) return;
    std::vector<PickerRow> rows;
    if (!m_picker.FirstPage(folder, rows)) return;
    AppendRows(rows, 0);
}

void CAddTalkMemDialog::LoadMore() {
    // Nothing more is requested once the picker reports no further page.
    if (!m_picker.HasMore()) return;
    std::vector<PickerRow> rows;
    if (!m_picker.NextPage(rows)) return;
    AppendRows(rows, 0);
}

void CAddTalkMemDialog::AddSelected() {
    for (QListWidgetItem* item : m_contacts->selectedItems()) {
        const QString number = item->data(Qt::UserRole).toString();
        // An exact match on the chosen list's text keeps each number there once, even when it is
        // selected twice or added again later.
        if (m_chosen->findItems(number, Qt::MatchExactly).isEmpty()) m_chosen->addItem(number);
    }
}

void CAddTalkMemDialog::RemoveSelected() {
    const QList<QListWidgetItem*> selected = m_chosen->selectedItems();
    if (selected.isEmpty()) {
        m_frame.Ui().MessageBox("请选择一项再删除!", "提示", MsgIcon::Information);
        return;
    }
    // Deleting a QListWidgetItem also removes it from its list.
    for (QListWidgetItem* item : selected) delete item;
}

void CAddTalkMemDialog::SelectAll() { m_contacts->selectAll(); }

int CAddTalkMemDialog::Commit() {
    std::vector<std::string> numbers;
    for (int i = 0; i < m_chosen->count(); ++i) numbers.push_back(m_chosen->item(i)->text().toStdString());
    return TalkGroups(m_frame.Context(), m_frame.Ui()).AddMembers(m_group, numbers);
}

void CAddTalkMemDialog::accept() {
    // The dialog closes once Commit returns, whatever count it reports.
    Commit();
    QDialog::accept();
}

}  // namespace dovl

/*
 * Collects a restore request and hands it to RestoreData on OK: the source (a local file or the
 * service), a backup path, and the indices of the checked table groups. The dialog closes only
 * when RestoreData returns RestoreOutcome::Done. The two radios share a parent and so exclude each
 * other, with the local source checked at first. The browse button only fills in the path field.
 */
#include "admin/CRestoreDataDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "admin/Backup.h"

namespace dovl {

CRestoreDataDialog::CRestoreDataDialog(CMainFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
    setWindowTitle(QStringLiteral("备份数据还原"));
    auto* v = new QVBoxLayout(this);
    m_local = new QRadioButton(QStringLiteral("从本地恢复数据"), this);
    m_service = new QRadioButton(QStringLiteral("从服务器恢复数据"), this);
    m_local->setChecked(true);
    v->addWidget(m_local);
    auto* row = new QHBoxLayout;
    m_path = new QLineEdit(this);
    auto* browse = new QPushButton(QStringLiteral("浏览"), this);
    connect(browse, &QPushButton::clicked, this, &CRestoreDataDialog::OnBrowse);
    row->addWidget(m_path);
    row->addWidget(browse);
    v->addLayout(row);
    v->addWidget(m_service);
    m_groups = new QTreeWidget(this);
    m_groups->setHeaderHidden(true);
    // One unchecked top-level item is made per RestoreGroups entry, in that order, so a row's
    // index is its position in that list.
    for (const RestoreGroup& g : RestoreGroups()) {
        auto* item = new QTreeWidgetItem(m_groups, QStringList{QString::fromUtf8(g.name)});
        item->setCheckState(0, Qt::Unchecked);
    }
    v->addWidget(m_groups);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CRestoreDataDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
}

void CRestoreDataDialog::OnBrowse() {
    QFileDialog dialog(this, QStringLiteral("选择要恢复的备份文件名"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("Bak"));
    dialog.setNameFilter(QStringLiteral("Bak Files (*.Bak *.bak)"));
    // The path changes only if a file was actually picked; cancelling keeps whatever was typed.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) m_path->setText(dialog.selectedFiles().first());
}

void CRestoreDataDialog::accept() {
    RestoreRequest request;
    request.fromService = m_service->isChecked();
    // The path is trimmed and sent even when the service source is chosen.
    request.path = m_path->text().trimmed().toStdString();
    // Checked rows are sent by index; for example, ticking the first and third groups sends {0,
    // 2}.
    for (int i = 0; i < m_groups->topLevelItemCount(); ++i)
        if (m_groups->topLevelItem(i)->checkState(0) == Qt::Checked) request.groups.push_back(i);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RestoreOutcome outcome = RestoreData(m_frame.Context(), m_frame.Client(), m_frame.Ui(), request);
    QApplication::restoreOverrideCursor();
    if (outcome == RestoreOutcome::Done) QDialog::accept();
}

}  // namespace dovl

/*
 * Shows the stats as a headerless tree: the first three lines at the top, the rest under "分段发送信息".
 * The caller reads the agreement from exec's result.
 */
#include "send/CCusCountDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dovl {

CCusCountDialog::CCusCountDialog(const CustomStats& stats, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("发送统计"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    // The lines' order and count come from CustomStatsLines.
    const std::vector<std::string> lines = CustomStatsLines(stats);
    // The first three lines are the totals; the rest are the children of "分段发送信息".
    for (std::size_t i = 0; i < lines.size() && i < 3; ++i) new QTreeWidgetItem(m_tree, {QString::fromStdString(lines[i])});
    // The branch is added even when there are three lines or fewer and it has no children.
    auto* branch = new QTreeWidgetItem(m_tree, {QStringLiteral("分段发送信息")});
    for (std::size_t i = 3; i < lines.size(); ++i) new QTreeWidgetItem(branch, {QString::fromStdString(lines[i])});
    // Expanded so the per-part lines show without a click.
    m_tree->expandAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(new QLabel(QStringLiteral("提示：同意发送请点击确定，否则点取消"), this));
    layout->addWidget(buttons);
    resize(360, 300);
}

}  // namespace dovl

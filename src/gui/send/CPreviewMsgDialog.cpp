/*
 * Shows custom-send preview rows read-only in a three-column tree. Each CustomPreviewRow becomes a
 * top-level item holding its sequence, number and full message. Each string in its parts becomes a
 * child item with only the content column filled. The only button is Close, wired to reject.
 */
#include "send/CPreviewMsgDialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dovl {

CPreviewMsgDialog::CPreviewMsgDialog(const std::vector<CustomPreviewRow>& rows, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("发送预览"));
    m_list = new QTreeWidget(this);
    m_list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("手机号码"), QStringLiteral("短信内容")});
    m_list->setColumnWidth(0, 40);
    m_list->setColumnWidth(1, 90);
    m_list->setColumnWidth(2, 600);
    m_list->setUniformRowHeights(true);
    for (const CustomPreviewRow& r : rows) {
        auto* item = new QTreeWidgetItem(m_list, {QString::number(r.seq), QString::fromStdString(r.number), QString::fromStdString(r.message)});
        // The first two columns stay empty so each part sits under its parent's number; a row with
        // no parts gets no children.
        for (const std::string& part : r.parts) new QTreeWidgetItem(item, {QString(), QString(), QString::fromStdString(part)});
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(780, 420);
}

}  // namespace dovl

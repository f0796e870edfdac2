/*
 * Splits the template text into rows with TemplateRows and shows them in a read-only
 * single-selection table. OK and a double-click both go through OnOK, which stores the selected
 * row's text and accepts. The context-menu action puts the same text on the clipboard. Selected is
 * the one reader of the selection for both.
 */
#include "productivity/CSMSTmpte.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UiPort.h"
#include "productivity/Phrases.h"

namespace dovl {

CSMSTmpte::CSMSTmpte(const std::string& templateText, UiPort& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setWindowTitle(QStringLiteral("短信模版"));
    resize(560, 320);
    const std::vector<std::string> rows = TemplateRows(templateText);
    m_list = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("模版内容")});
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(true);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        m_list->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        m_list->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(rows[r])));
    }
    m_list->resizeRowsToContents();
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The action is parented to the table and added to it, so the table's ActionsContextMenu lists
    // it.
    auto* copy = new QAction(QStringLiteral("复制模版短信"), m_list);
    connect(copy, &QAction::triggered, this, &CSMSTmpte::CopyTemplate);
    m_list->addAction(copy);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &CSMSTmpte::OnOK);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSMSTmpte::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
}

QString CSMSTmpte::Selected() const {
    const QList<QTableWidgetItem*> items = m_list->selectedItems();
    // Any selected cell leads to its row's column-1 text. With single row selection, that is one
    // template.
    for (QTableWidgetItem* item : items)
        if (QTableWidgetItem* text = m_list->item(item->row(), 1)) return text->text();
    return {};
}

void CSMSTmpte::OnOK() {
    // The check comes first, so m_chosen is set only for a real selection; otherwise the dialog
    // stays open.
    if (m_list->selectedItems().isEmpty()) {
        m_ui.MessageBox("请选择模板！", "提示", MsgIcon::Information);
        return;
    }
    m_chosen = Selected();
    accept();
}

void CSMSTmpte::CopyTemplate() {
    if (m_list->selectedItems().isEmpty()) {
        m_ui.MessageBox("请选择要复制模版短信!", "提示", MsgIcon::Information);
        return;
    }
    // The selection was checked above, so this copies one template's text.
    QApplication::clipboard()->setText(Selected());
}

}  // namespace dovl

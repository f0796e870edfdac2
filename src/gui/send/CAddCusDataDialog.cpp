/*
 * A form with one line edit per column, in column order, so m_edits[i] belongs to columns[i]; OK
 * checks the values before closing.
 */
#include "send/CAddCusDataDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UiPort.h"
#include "send/CustomSend.h"

namespace dovl {

CAddCusDataDialog::CAddCusDataDialog(UiPort& ui, const std::vector<std::string>& columns, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setWindowTitle(QStringLiteral("新增自定义数据"));
    auto* group = new QGroupBox(QStringLiteral("新增一行自定义数据"), this);
    auto* form = new QFormLayout(group);
    // An empty column list gives a form with no fields.
    for (const std::string& c : columns) {
        auto* edit = new QLineEdit(group);
        form->addRow(QString::fromStdString(c), edit);
        m_edits.push_back(edit);
    }
    // The first field, the number, takes at most 11 characters.
    if (!m_edits.empty()) m_edits[0]->setMaxLength(11);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

std::vector<std::string> CAddCusDataDialog::Values() const {
    std::vector<std::string> out;
    // Only the first value is trimmed; the others are kept as typed, including spaces.
    for (std::size_t i = 0; i < m_edits.size(); ++i)
        out.push_back((i == 0 ? m_edits[i]->text().trimmed() : m_edits[i]->text()).toStdString());
    return out;
}

void CAddCusDataDialog::accept() {
    // An empty reason accepts the row. Otherwise the message is shown and QDialog::accept is not
    // called, so the dialog stays open with the entries kept.
    const std::string why = CheckNewCustomRow(Values());
    if (!why.empty()) {
        m_ui.MessageBox(why, "提示", MsgIcon::Information);
        return;
    }
    QDialog::accept();
}

}  // namespace dovl

/*
 * An editor with one text box and OK/Cancel. OK runs the supplied check and closes only when it
 * returns true or when no check was given.
 */
#include "productivity/CAddMessageDialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace dovl {

CAddMessageDialog::CAddMessageDialog(const QString& caption, const QString& text, Accept accept, QWidget* parent)
    : QDialog(parent), m_accept(std::move(accept)) {
    setWindowTitle(caption);
    m_text = new QPlainTextEdit(text, this);
    // Tab moves focus to the buttons instead of inserting a tab character.
    m_text->setTabChangesFocus(true);
    m_text->setMinimumSize(360, 140);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddMessageDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
}

QString CAddMessageDialog::Text() const { return m_text->toPlainText(); }

void CAddMessageDialog::OnOK() {
    // With no check set, OK always closes.
    if (!m_accept || m_accept(Text().toStdString())) accept();
}

}  // namespace dovl

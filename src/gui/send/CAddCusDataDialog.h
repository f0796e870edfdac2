#pragma once
// "新增自定义数据": one text box per data column (the first is the number). OK accepts a mobile
// number and values without an apostrophe; otherwise it says why and stays open.
#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;

namespace dovl {

class UiPort;

class CAddCusDataDialog : public QDialog {
    Q_OBJECT
public:
    CAddCusDataDialog(UiPort& ui, const std::vector<std::string>& columns, QWidget* parent = nullptr);
    const std::vector<QLineEdit*>& Edits() const { return m_edits; }
    // The values as entered (the number trimmed).
    std::vector<std::string> Values() const;
    void accept() override;

private:
    UiPort& m_ui;
    std::vector<QLineEdit*> m_edits;
};

}  // namespace dovl

#pragma once
// "插入数据": picks one data column (other than "手机号码") to put into the template.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;

namespace dovl {

class CInsertDataDialog : public QDialog {
    Q_OBJECT
public:
    CInsertDataDialog(const std::vector<std::string>& columns, QWidget* parent = nullptr);
    QComboBox* Names() const { return m_names; }
    QString Chosen() const;

private:
    QComboBox* m_names = nullptr;
};

}  // namespace dovl

#pragma once
// The folder-name dialog: caption "添加目录" (or "修改目录" with the current name), label
// "输入名称". It only returns the name; the folder operations judge it.
#include <QDialog>

class QLineEdit;

namespace dovl {

class CAddFolder : public QDialog {
    Q_OBJECT
public:
    explicit CAddFolder(const QString& caption = QStringLiteral("添加目录"), const QString& name = {},
                        QWidget* parent = nullptr);

    QString Name() const;
    QLineEdit* NameEdit() const { return m_name; }

private:
    QLineEdit* m_name;
};

}  // namespace dovl

#pragma once
// "发送预览": one row per recipient ("序号", "手机号码", "短信内容"); a message of several parts
// has one child row per part, "k/n>part".
#include <QDialog>
#include <vector>

#include "send/CustomSend.h"

class QTreeWidget;

namespace dovl {

class CPreviewMsgDialog : public QDialog {
    Q_OBJECT
public:
    explicit CPreviewMsgDialog(const std::vector<CustomPreviewRow>& rows, QWidget* parent = nullptr);
    QTreeWidget* List() const { return m_list; }

private:
    QTreeWidget* m_list = nullptr;
};

}  // namespace dovl

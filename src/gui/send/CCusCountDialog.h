#pragma once
// "发送统计": the recipients, the parts, the longest message and the recipients per part count
// of a personalised send. OK means the person agrees to send.
#include <QDialog>

#include "send/CustomSend.h"

class QTreeWidget;

namespace dovl {

class CCusCountDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCusCountDialog(const CustomStats& stats, QWidget* parent = nullptr);
    QTreeWidget* Tree() const { return m_tree; }

private:
    QTreeWidget* m_tree = nullptr;
};

}  // namespace dovl

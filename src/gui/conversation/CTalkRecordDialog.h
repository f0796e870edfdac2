#pragma once
// "%s 的历史互动记录": the whole exchange with one number (回复时间, 消息类型, 互动内容), the most
// recent first, and the delete of all of it.
#include <QDialog>

#include "conversation/TalkRecords.h"

class QPushButton;
class QTableWidget;

namespace dovl {

class CMainFrame;

class CTalkRecordDialog : public QDialog {
    Q_OBJECT
public:
    CTalkRecordDialog(CMainFrame& frame, const QString& number, QWidget* parent = nullptr);

    void Refresh();
    // "删除记录": asks, then removes every message of the number.
    void DeleteAll();

    QTableWidget* List() const { return m_list; }
    QPushButton* DeleteButton() const { return m_delete; }

private:
    TalkRecords m_records;
    QTableWidget* m_list;
    QPushButton* m_delete;
};

}  // namespace dovl

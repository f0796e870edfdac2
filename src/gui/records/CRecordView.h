#pragma once
// The records layout: a tab control with the pages "发送记录", "接收记录", "定时记录" and
// "记录查询", created in that order. Pages whose screens are not in this build are shown
// disabled.
#include <QTabWidget>

namespace dovl {

class CMainFrame;
class CSendRecordView;

class CRecordView : public QTabWidget {
    Q_OBJECT
public:
    explicit CRecordView(CMainFrame& frame, QWidget* parent = nullptr);

    CSendRecordView* SendRecords() const { return m_send; }

    // Hints reach every page that takes them.
    Q_INVOKABLE void OnUpdate(int hint);

private:
    CSendRecordView* m_send = nullptr;
};

}  // namespace dovl

#pragma once
// The records layout: a tab control with the pages "发送记录", "接收记录", "定时记录",
// "异常记录" (only for an account whose white-list group RsGroupid is positive) and "记录查询",
// created in that order.
#include <QTabWidget>

namespace dovl {

class CMainFrame;
class CFindRecordView;
class CIdleView;
class CReSendRecordView;
class CSendRecordView;
class CWhiteCiew;

class CRecordView : public QTabWidget {
    Q_OBJECT
public:
    explicit CRecordView(CMainFrame& frame, QWidget* parent = nullptr);

    CSendRecordView* SendRecords() const { return m_send; }
    CReSendRecordView* Replies() const { return m_replies; }
    CIdleView* Scheduled() const { return m_scheduled; }
    CFindRecordView* Query() const { return m_query; }
    // Null when the account has no white-list group.
    CWhiteCiew* FailedNumbers() const { return m_failed; }

    // Hints reach every page that takes them.
    Q_INVOKABLE void OnUpdate(int hint);

private:
    CSendRecordView* m_send = nullptr;
    CReSendRecordView* m_replies = nullptr;
    CIdleView* m_scheduled = nullptr;
    CFindRecordView* m_query = nullptr;
    CWhiteCiew* m_failed = nullptr;
};

}  // namespace dovl

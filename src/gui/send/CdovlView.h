#pragma once
// The working view of the send layout: a tab control with "普通群发模式" (the send screen) and
// "自定义群发模式" (personalised sending).
#include <QTabWidget>

namespace dovl {

class CMainFrame;
class CCustomSend;
class CMessageSendEx;

class CdovlView : public QTabWidget {
    Q_OBJECT
public:
    CdovlView(CMainFrame& frame, QWidget* parent = nullptr);

    CMessageSendEx* SendScreen() const { return m_send; }
    CCustomSend* CustomScreen() const { return m_custom; }

    // The frame's view hints: after address-book changes (122) the rows are re-read, as the
    // pickers may have added numbers and contacts may have new names.
    Q_INVOKABLE void OnUpdate(int hint);

private:
    CMessageSendEx* m_send = nullptr;
    CCustomSend* m_custom = nullptr;
};

}  // namespace dovl

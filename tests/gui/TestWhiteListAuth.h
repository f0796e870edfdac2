#pragma once
// The white-list authorisation side in the window: the close question, the send screen's
// "请求授权" fed from the login, and the command "下载已授权号码".
#include <QObject>

namespace dovl {

class TestWhiteListAuth : public QObject {
    Q_OBJECT
private slots:
    void closeQuestionCancelKeepsTheSession();
    void requestModeFromTheLogin();
    void downloadCommandIsLive();
};

}  // namespace dovl

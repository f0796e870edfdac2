#pragma once
// "周末生日祝福提示": on a Friday, offers to submit the coming weekend's birthday greetings now,
// as batches the service sends on Saturday and Sunday at the configured time. "确定发送" checks
// the balance (too small keeps the dialog open) and submits; "取消发送" declines the weekend.
// The handled mark moves only over days that were sent or declined.
#include <QDialog>

#include "productivity/Birthdays.h"

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

class CBirthWishDialog : public QDialog {
    Q_OBJECT
public:
    CBirthWishDialog(AppContext& ctx, ServiceClient& client, UiPort& ui, WeekendGreetings greetings,
                     const DateTime& today, QWidget* parent = nullptr);

    // Parts taken from the balance by the submission.
    long long Charged() const { return m_charged; }
    WeekendSubmitResult Result() const { return m_result; }

    QLabel* Question() const { return m_question; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* CancelButton() const { return m_cancel; }
    QCalendarWidget* Calendar() const { return m_calendar; }

    void accept() override;  // "确定发送"
    void reject() override;  // "取消发送" (and Escape, the window's close)

private:
    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    WeekendGreetings m_greetings;
    long long m_charged = 0;
    WeekendSubmitResult m_result = WeekendSubmitResult::Failed;
    bool m_submitted = false;
    QCalendarWidget* m_calendar = nullptr;
    QLabel* m_question = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace dovl

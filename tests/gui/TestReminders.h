#pragma once
// The reminder page: its list, the reminder dialog kept open on a refusal, the modify form, and
// the display dialog of due reminders.
#include <QObject>

namespace dovl {

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void pageKeepsDialogOpenOnRefusalAndDeletesOnlyFinishedRows();
    void displayDialogStepsThroughDueReminders();
};

}  // namespace dovl

#pragma once
// The reminder page ("短信提醒"): the rows of 任务提醒表 with add, modify, delete, clear and
// cancel. Refreshes itself on the hint of the sweeps (125).
#include <QWidget>
#include <functional>
#include <memory>

#include "productivity/Reminders.h"

class QDialog;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace dovl {

class CAddTaskDialog;
class CMainFrame;

class CTaskManageView : public QWidget {
    Q_OBJECT
public:
    explicit CTaskManageView(CMainFrame& frame, QWidget* parent = nullptr);
    ~CTaskManageView() override;

    Q_INVOKABLE void OnUpdate(int hint);
    void Refresh();

    void AddTask();
    void ModifyTask();
    void DeleteTasks();
    void ClearTasks();
    void CancelTasks();

    // How the reminder dialog is shown (its result code); tests drive it without a modal loop.
    using DialogRunner = std::function<int(CAddTaskDialog&)>;
    void SetDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }
    // The clock the checks compare with (the system clock unless a test sets one).
    void SetClock(const Clock* clock);

    QTableView* Table() const { return m_table; }
    QLabel* CounterLabel() const { return m_counter; }
    QPushButton* Button(const QString& text) const;
    Reminders& List() { return *m_list; }

private:
    void showEvent(QShowEvent* event) override;
    int RunDialog(CAddTaskDialog& dialog);

    CMainFrame& m_frame;
    SystemClock m_systemClock;
    const Clock* m_clock = &m_systemClock;
    std::unique_ptr<Reminders> m_list;
    DialogRunner m_runDialog;
    QStandardItemModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_counter = nullptr;
};

}  // namespace dovl

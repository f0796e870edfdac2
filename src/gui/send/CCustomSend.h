#pragma once
// The personalised send screen "自定义群发模式": a data list (one row per recipient, the first
// column the number), a template whose "{column}" placeholders take each row's values, and the
// commands on them. Every check, count and send is the core's (CustomSend); the screen collects
// the input and shows the outcome.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "send/CustomSend.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimeEdit;

namespace dovl {

class AppContext;
class Clock;
class CustomTableModel;
class ServiceClient;
class UiPort;

class CCustomSend : public QWidget {
    Q_OBJECT
public:
    CCustomSend(AppContext& ctx, ServiceClient& client, UiPort& ui, QWidget* parent = nullptr);
    ~CCustomSend() override;

    // The source of "now" for the scheduled-time check (tests give a manual clock).
    void SetClock(const Clock* clock);
    // What shows the statistics and answers whether to send (the dialog unless replaced).
    void SetStatsPrompt(std::function<bool(const CustomStats&)> prompt) { m_statsPrompt = std::move(prompt); }
    // What shows the preview (the dialog unless replaced).
    void SetPreviewShow(std::function<void(const std::vector<CustomPreviewRow>&)> show) { m_previewShow = std::move(show); }

    // --- commands (the buttons call these; tests too) ---
    void LoadData();                                 // "加载数据": the warning, "自定义设置", then LoadTable
    void LoadTable(CustomTable table);
    void AddRow();                                   // "手动添加": the dialog, then AddRowValues
    void AddRowValues(const std::vector<std::string>& values);
    void DeleteSelected();                           // "删除"
    void ClearAll();                                 // "清空"
    void Export();                                   // "导出": the file dialog, then ExportTo
    bool ExportTo(const QString& path);
    // The rows a template account may not send ("模板错误记录").
    bool ExportMismatchTo(const QString& path, const std::vector<int>& rows);
    void LoadDemo();                                 // "加载演示数据"
    void InsertData();                               // "插入数据": the dialog, then InsertColumn
    void InsertColumn(const QString& column);
    void InsertPhrase();                             // "插入短语": the phrase picker, then UsePhrase
    void UsePhrase(const QString& text);             // the phrase replaces the message
    void LoadTemplate();                             // "加载模版": the refusals, the template picker, then UseTemplate
    void UseTemplate(const QString& text);           // the template chosen for the send, and the message
    const std::string& ChosenTemplate() const { return m_chosenTemplate; }
    void Statistics();                               // "发送统计"
    void Preview();                                  // "发送预览"
    void Send();                                     // "发送"

    // --- controls, for the tests ---
    QTableView* DataView() const { return m_view; }
    CustomTableModel* Model() const { return m_model; }
    QPlainTextEdit* TemplateEdit() const { return m_template; }
    QCheckBox* ScheduledBox() const { return m_scheduled; }
    QCheckBox* TwiceBox() const { return m_twice; }
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QPushButton* Button(const QString& caption) const;
    bool Agreed() const { return m_agreed; }

signals:
    // The session balance changed (a send was charged): the balance pane follows.
    void balanceChanged();

private:
    void BuildControls();
    // The white-list and trial refusal every command gives; true when it was shown.
    bool Refused();
    void OnScheduledToggled(bool on);
    std::string TemplateText() const;
    bool ShowStats(const CustomStats& stats);
    const Clock& Now() const;

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::unique_ptr<Clock> m_systemClock;
    const Clock* m_clock = nullptr;
    std::function<bool(const CustomStats&)> m_statsPrompt;
    std::function<void(const std::vector<CustomPreviewRow>&)> m_previewShow;
    bool m_agreed = false;
    bool m_sending = false;
    std::string m_chosenTemplate;

    CustomTableModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QPlainTextEdit* m_template = nullptr;
    QCheckBox* m_scheduled = nullptr;
    QCheckBox* m_twice = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    std::vector<QPushButton*> m_buttons;
};

}  // namespace dovl

#pragma once
// The send screen "普通群发模式": one message, its receiving numbers and the commands on them.
// It collects the input and hands every command to the core (NormalSend, PreviewSend, the
// number-list rules); what it shows are the counts and the outcome.
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "send/MessageRules.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace dovl {

class AppContext;
class ServiceClient;
struct SendDraft;
struct SendFolderRow;
class UiPort;

class CMessageSendEx : public QWidget {
    Q_OBJECT
public:
    // `recipients` is the main frame's list of chosen numbers; it outlives the screen.
    CMessageSendEx(AppContext& ctx, ServiceClient& client, UiPort& ui, std::vector<std::string>& recipients,
                   QWidget* parent = nullptr);
    ~CMessageSendEx() override;

    // The source of "now" for the scheduled-time check (tests give a manual clock).
    void SetClock(const Clock* clock);

    // Takes up the draft (when it holds one) and keeps it up to date from now on; the draft
    // outlives the screen. Without one the screen forgets its message when it goes.
    void UseDraft(SendDraft* draft);

    // Re-reads the recipient list (the address book and pickers add to it) and refills the rows.
    void RefreshRecipients();

    // The recipient picker's additions. (name, number) pairs: each number not in the list yet
    // gets a row (showing the name, or the number without one) and joins the recipient list.
    void AddCardNumbers(const std::vector<std::pair<std::string, std::string>>& cards);
    // (text, marker) pairs: one folder row each, shown with the folder icon. The recipient list
    // is not touched: the numbers it holds without a row of their own (those the picker has
    // just appended for the folder) are the first folder row's.
    void AddFolderRows(const std::vector<std::pair<std::string, std::string>>& folders);
    // True for a row that stands for a whole folder.
    static bool IsFolderRow(const QListWidgetItem* item);

signals:
    // "添加名片": the person wants the recipient picker.
    void addCardRequested();

public:

    // --- commands (the buttons call these; tests too) ---
    void Send();
    // "接收预览": the content checks, then the number dialog, then PreviewTo.
    void Preview();
    void PreviewTo(const QString& number, const QString& salutation);
    // "导入号码": the file dialog, then LoadNumbersFrom.
    void LoadNumbers();
    void LoadNumbersFrom(const QString& path);
    void DeleteSelected();
    void ClearAll();
    void TakeTypedNumber();
    // "插入短语": the phrase picker, then UsePhrase with the chosen text.
    void InsertPhrase();
    // A phrase (from the picker or the phrase page) replaces the message; the counts are redone.
    void UsePhrase(const QString& text);
    // The list commands: export all (no carrier) or one carrier's numbers; delete by carrier.
    void ExportNumbers(std::optional<Carrier> carrier);
    void ExportNumbersTo(const QString& path, std::optional<Carrier> carrier);
    void DeleteCarrier(Carrier carrier);
    // The fourth delete command: numbers starting with "0" (not in the menu).
    void DeletePhsNumbers();

    // --- controls, for the tests ---
    QPlainTextEdit* ContentEdit() const { return m_content; }
    QLineEdit* NumberEdit() const { return m_number; }
    QListWidget* NumberList() const { return m_list; }
    QLabel* LengthLabel() const { return m_lengthLabel; }
    QLabel* PartsLabel() const { return m_partsLabel; }
    QLabel* CountLabel() const { return m_countLabel; }
    QCheckBox* SalutationBox() const { return m_salutation; }
    QCheckBox* NameBox() const { return m_name; }
    QCheckBox* SignatureBox() const { return m_signature; }
    QCheckBox* ScheduledBox() const { return m_scheduled; }
    QCheckBox* AuthorisationBox() const { return m_authorisation; }
    QDateEdit* DateEdit() const { return m_date; }
    QTimeEdit* TimeEdit() const { return m_time; }
    QPushButton* SendButton() const { return m_send; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* LoadButton() const { return m_load; }
    QPushButton* AddCardButton() const { return m_addCard; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* ListButton() const { return m_listOps; }
    QPushButton* PhraseButton() const { return m_phrase; }
    QMenu* ListMenu() const { return m_listMenu; }
    int CurrentLength() const { return m_currentLength; }

signals:
    // A send ran: the session balance was charged or read back from the service (the balance
    // display follows).
    void sendCompleted();
    // The session balance changed (a send or a preview was charged): the balance pane follows.
    void balanceChanged();
    // A send wrote a batch into the send records.
    void batchRecorded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FirstShow();
    void Recount();
    void FillRows();
    void AddRow(const std::string& number, const std::string& name);
    void AddFolderRow(const QString& text);
    std::vector<SendFolderRow>& FolderRows();
    void OnContentChanged();
    void OnPlaceholderToggled();
    void OnScheduledToggled(bool on);
    // "请求授权" clicked: the authorisation-request mode on or off.
    void OnAuthorisationClicked(bool on);
    void SetContent(const std::string& text);
    std::string Content() const;
    bool Placeholder() const;
    bool WhiteList() const;
    // A trial or white-list account held to a fixed text: puts it back and says so. True when
    // the content was restricted.
    bool EnforceFixedContent(bool always);
    const Clock& Now() const;
    void SaveDraft();
    void RestoreDraft();

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::vector<std::string>& m_recipients;
    std::unique_ptr<Clock> m_systemClock;
    const Clock* m_clock = nullptr;
    bool m_shown = false;
    bool m_sending = false;
    bool m_settingText = false;
    SendDraft* m_draft = nullptr;
    // The folder rows while no draft keeps them.
    std::unique_ptr<std::vector<SendFolderRow>> m_ownFolderRows;
    bool m_restoring = false;
    int m_currentLength = 0;
    QString m_acceptedText;  // the content before the last edit (an edit beyond the limit is undone)

    QPlainTextEdit* m_content = nullptr;
    QLineEdit* m_number = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_lengthLabel = nullptr;
    QLabel* m_partsLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QCheckBox* m_salutation = nullptr;
    QCheckBox* m_name = nullptr;
    QCheckBox* m_signature = nullptr;
    QCheckBox* m_scheduled = nullptr;
    QCheckBox* m_authorisation = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_load = nullptr;
    QPushButton* m_addCard = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_listOps = nullptr;
    QPushButton* m_phrase = nullptr;
    QMenu* m_listMenu = nullptr;
};

}  // namespace dovl

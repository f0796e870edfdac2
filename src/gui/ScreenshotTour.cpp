/*
 * Walks the main window through a fixed series of steps: log in, fill the address book, send,
 * schedule, fetch reports, and open records, reminders, phrases, a conversation and tool-bar
 * dialogs. It saves PNG pictures into the folder named by the folder environment variable. Each
 * step is a member function that checks the state it needs, acts through the views' own
 * operations, and then either schedules the next step through Next or ends everything through
 * Finish. Finish exits the application with 0 or 1. Modal dialogs are caught by arming a
 * single-shot timer before the call that opens them, so the timer fires inside the dialog's own
 * event loop, grabs the dialog and closes it. Later steps depend on state set by earlier ones:
 * m_addressFolder from FillAddressBook, m_workbook from WriteWorkbook and m_phraseFolder from
 * OpenPhrases.
 */
#include "ScreenshotTour.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "CLoginView.h"
#include "CommandIds.h"
#include "CMainFrame.h"
#include "QtUiPort.h"
#include "CNavigationBar.h"
#include "FrameHooks.h"
#include "addressbook/CImportCardDialog.h"
#include "addressbook/CMgrCardView.h"
#include "addressbook/ContactEditor.h"
#include "addressbook/ContactFolders.h"
#include "addressbook/ContactList.h"
#include "CNewReplyPopup.h"
#include "conversation/CTalkView.h"
#include "productivity/CAddTaskDialog.h"
#include "productivity/CInsertMessageDialog.h"
#include "productivity/CMessageView.h"
#include "productivity/CPhrasePanes.h"
#include "productivity/CTaskManageView.h"
#include "productivity/Phrases.h"
#include "app/AppContext.h"
#include "records/CIdleView.h"
#include "records/CRecordView.h"
#include "records/CSendRecordView.h"
#include "records/SendRecords.h"
#include "send/CCustomSend.h"
#include "send/CMessageSendEx.h"
#include "send/CustomTableModel.h"
#include "store/CADORecordset.h"
#include "send/CSelCardFolderView.h"
#include "send/CdovlView.h"
#include "send/RecipientPickerPanes.h"
#include "widgets/CFolderTree.h"
#include "workbook/WorkbookWriter.h"

namespace dovl {

namespace {

// Time for layouts, fonts and the first paint to settle before a picture is taken.
constexpr int kSettleMs = 700;

// Typed beside the folder row of the send picture.
const char* const kNumbers[] = {"13712340001", "15012340002"};
// TypeMessage selects the whole content first, so this text replaces whatever the message box held
// before.
const char* const kMessage = "各位同事：明天上午九点在三楼会议室召开季度总结会，请准时参加。";

// The folder of the address-book pictures and the contacts put into it when it is empty.
const char* const kFolderName = "同事";
// One demo contact; each field is copied one to one into a ContactInput by FillAddressBook.
struct DemoContact {
    const char* name;
    const char* salutation;
    const char* number;
    const char* sex;
    const char* remark;
};
// Added only when the folder holds no contacts at all; the numbers of the first two rows also
// become the recipients of the reminder dialog, so at least two rows are needed.
const DemoContact kContacts[] = {
    {"王建国", "王经理", "13800000001", "男", "销售部"},
    {"李秀英", "李主管", "13912345678", "女", "财务部"},
    {"张伟", "张工", "13651234567", "男", "技术部"},
    {"陈静", "陈老师", "15987654321", "女", "培训部"},
};

// The workbook of the import picture: a header row naming contact columns, then a few contacts.
const std::vector<std::string> kImportRows[] = {
    {"姓名", "手机号码", "称呼", "性别", "备注"},
    {"孙丽", "13811112222", "孙总", "女", "华东区"},
    {"周强", "13922223333", "周经理", "男", "华南区"},
    {"吴芳", "15033334444", "吴老师", "女", "华北区"},
    {"郑浩", "18644445555", "郑工", "男", "西南区"},
};

// The reminder of the reminder pictures, for the first two contacts.
const char* const kReminderText = "提醒：今天上午九点在三楼会议室召开季度总结会，请提前十分钟到场。";

// The phrase folder of the phrase pictures and its phrases.
const char* const kPhraseFolder = "会议通知";
// Added only when OpenPhrases creates the folder; an existing folder of this name keeps its own
// phrases, and InsertPhrase then takes whichever phrase comes first.
const char* const kPhrases[] = {
    "各位同事：本周五下午三点召开部门例会，请准时参加。",
    "会议改期通知：原定明天的会议改至下周一上午十点，地点不变。",
    "请各部门负责人于今天下班前提交本月工作总结，谢谢！",
};

// The reply queued by scripts/screenshots and the answer typed into its conversation.
const char* const kReplySender = "13912345678";
// OpenConversation types it into the input; AnswerConversation then requires the newest history
// row to contain it.
const char* const kAnswer = "好的，会议资料已发到您的邮箱，请查收。";

// Trimmed, so a variable that holds only spaces reads as empty; the password at the login step is
// read without this trimming, so its spaces are kept.
QString Env(const char* name) { return qEnvironmentVariable(name).trimmed(); }

}  // namespace

// True as soon as the folder variable holds anything but whitespace.
bool ScreenshotTour::Requested() { return !Env(kFolderVariable).isEmpty(); }

// The tour is a child of the frame, so the frame owns it and the caller keeps no pointer; the
// first step runs only after kSettleMs.
void ScreenshotTour::Start(CMainFrame& frame, QtUiPort& ui) {
    auto* tour = new ScreenshotTour(frame, ui);
    tour->Next(&ScreenshotTour::GrabLogin);
}

// Both hooks capture this and stay installed on the port for as long as the tour runs, so every
// notice or question during any step passes through them.
ScreenshotTour::ScreenshotTour(CMainFrame& frame, QtUiPort& ui)
    : QObject(&frame), m_frame(frame), m_ui(ui), m_folder(Env(kFolderVariable)) {
    // Nobody answers boxes during the tour: notices are written down, questions get Cancel.
    m_ui.SetMessageHook([this](const QtUiPort::Shown& shown) {
        // Recorded as "caption: text"; Finish prints these lines only when the tour fails.
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text);
    });
    m_ui.SetQuestionHook([this](const QtUiPort::Shown& shown) {
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text + " (Cancel)");
        return false;
    });
}

ScreenshotTour::~ScreenshotTour() = default;

// The tour is the timer's context object, so a pending step does not run once the tour has been
// destroyed together with the frame.
void ScreenshotTour::Next(void (ScreenshotTour::*step)()) {
    QTimer::singleShot(kSettleMs, this, [this, step] { (this->*step)(); });
}

// The first picture is taken before any field is filled; the tour stops if the frame does not
// start on the login view.
void ScreenshotTour::GrabLogin() {
    if (!m_frame.LoginView()) return Finish(false, QStringLiteral("the login view is not shown"));
    if (!Save(QStringLiteral("login.png"))) return;
    Next(&ScreenshotTour::LogIn);
}

void ScreenshotTour::LogIn() {
    CLoginView* login = m_frame.LoginView();
    // The fields are looked up by object name; if any of the three is missing, nothing is typed.
    auto* account = login->findChild<QLineEdit*>(QStringLiteral("account"));
    auto* user = login->findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("password"));
    if (!account || !user || !password) return Finish(false, QStringLiteral("the login fields were not found"));
    account->setText(Env("DOVL_SCREENSHOT_ACCOUNT"));
    user->setText(Env("DOVL_SCREENSHOT_USER"));
    password->setText(qEnvironmentVariable("DOVL_PASSWORD"));
    login->OnLogin();  // the real exchange with the service; the frame switches views on success
    // Both conditions must already hold when OnLogin returns; a login that only completes later
    // counts as a failure.
    if (!m_frame.Context().session.Online || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the login did not end online"));
    Next(&ScreenshotTour::GrabMain);
}

void ScreenshotTour::GrabMain() {
    if (!Save(QStringLiteral("main.png"))) return;
    Next(&ScreenshotTour::OpenAddressBook);
}

// Uses m_addressFolder, which FillAddressBook sets, so this step must come after OpenAddressBook.
void ScreenshotTour::PickFolder() {
    // As a click on "短信发送", then on the folder in the picker beside the send screen.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Send) || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the send screen is not shown"));
    // The first side pane must be a CSelCardFolderView; if it is any other widget, the cast gives
    // null and the tour stops.
    auto* folders = m_frame.SidePanes() ? qobject_cast<CSelCardFolderView*>(m_frame.SidePanes()->widget(0)) : nullptr;
    if (!folders || !folders->FolderTree()->SelectFolder(m_addressFolder))
        return Finish(false, QStringLiteral("the folder is not offered beside the send screen"));
    // Its context menu's "快速添加整个[同事]目录": one folder row standing for its numbers.
    folders->QuickAddFolder(m_addressFolder, QString::fromUtf8(kFolderName));
    Next(&ScreenshotTour::TypeMessage);
}

void ScreenshotTour::TypeMessage() {
    CMessageSendEx* send = ShownSendScreen(m_frame);
    if (!send) return Finish(false, QStringLiteral("the send screen is not shown"));
    // Each number is set and then taken, as if it were typed and confirmed, so both numbers join
    // the recipients next to the folder row.
    for (const char* number : kNumbers) {
        send->NumberEdit()->setText(QString::fromLatin1(number));
        send->TakeTypedNumber();
    }
    QPlainTextEdit* content = send->ContentEdit();
    content->setFocus(Qt::OtherFocusReason);
    content->selectAll();
    content->insertPlainText(QString::fromUtf8(kMessage));
    Next(&ScreenshotTour::GrabSend);
}

void ScreenshotTour::GrabSend() {
    if (Save(QStringLiteral("send.png"))) Next(&ScreenshotTour::GrabImport);  // a failed save has already ended the tour
}

// The temporary directory is kept as a member so the workbook outlives this call until the tour is
// destroyed; a second call would replace it and remove the earlier directory. On any failure
// m_workbook stays unchanged, and the writer's error text is dropped.
bool ScreenshotTour::WriteWorkbook() {
    m_temp = std::make_unique<QTemporaryDir>();
    if (!m_temp->isValid()) return false;
    const std::string path = QDir(m_temp->path()).filePath(QStringLiteral("客户名单.xlsx")).toStdString();
    std::string error;
    std::unique_ptr<WorkbookWriter> writer = WorkbookWriter::Create(path, WorkbookFormat::Xlsx, error);
    if (!writer || !writer->AddSheet("客户名单", error)) return false;
    for (const std::vector<std::string>& row : kImportRows)
        if (!writer->WriteRow(row, error)) return false;
    if (!writer->Commit(error)) return false;
    m_workbook = QString::fromStdString(path);
    return true;
}

// Writes the workbook first so that the import dialog's setup can open it by path.
void ScreenshotTour::GrabImport() {
    if (!WriteWorkbook()) return Finish(false, QStringLiteral("the import workbook could not be written"));
    // As a click on "名片管理", the folder, then "导入名片" and the workbook chosen with "浏览".
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Contacts) || m_frame.CurrentView() != ViewKind::Contacts)
        return Finish(false, QStringLiteral("the address book is not shown"));
    auto* view = qobject_cast<CMgrCardView*>(m_frame.WorkingView());
    if (!view || !view->FolderTree()->SelectFolder(m_addressFolder))
        return Finish(false, QStringLiteral("the folder of the address book is not shown"));
    bool read = false;
    // The setup captures read by reference; it is cleared again before this function returns, so
    // it never outlives the local.
    view->SetImportSetup([this, &read](CImportCardDialog& dialog) { read = dialog.OpenFile(m_workbook); });
    QString why;
    // Passing false rejects the dialog after the picture is taken, so no contacts are imported.
    const bool saved = GrabDialog(QStringLiteral("import.png"), false, [view] { view->ImportContacts(); }, why);
    view->SetImportSetup(nullptr);
    // A read failure is reported before a save failure, because a dialog without the workbook
    // loaded makes the picture meaningless anyway.
    if (!read) return Finish(false, QStringLiteral("the import dialog did not read the workbook"));
    if (!saved) return Finish(false, why);
    Next(&ScreenshotTour::OpenCustomSend);
}

namespace {

// Delivery reports fetched and not folded yet; -1 when they cannot be counted.
int BufferedReports(CMainFrame& frame) {
    // Stays -1 when the query fails or returns no row; otherwise it holds the row count of the
    // buffer table.
    CADORecordset rs(frame.Context().db);
    int count = -1;
    if (rs.Open("SELECT COUNT(*) FROM 状态回复表") && !rs.IsEOF()) rs.GetFieldValue(0, count);
    return count;
}

// Null whenever the working view is not a CdovlView.
CCustomSend* ShownCustomScreen(CMainFrame& frame) {
    auto* view = qobject_cast<CdovlView*>(frame.WorkingView());
    return view ? view->CustomScreen() : nullptr;
}

}  // namespace

void ScreenshotTour::OpenCustomSend() {
    // As a click on "短信发送", then on the tab "自定义群发模式" and its "加载演示数据".
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Send) || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the send screen is not shown"));
    auto* view = qobject_cast<CdovlView*>(m_frame.WorkingView());
    CCustomSend* custom = ShownCustomScreen(m_frame);
    if (!view || !custom) return Finish(false, QStringLiteral("the personalised send screen is not offered"));
    // The tab is switched before LoadDemo so that the picture shows the filled table.
    view->setCurrentWidget(custom);
    custom->LoadDemo();
    if (custom->Model()->rowCount() == 0) return Finish(false, QStringLiteral("the demonstration data did not load"));
    Next(&ScreenshotTour::GrabCustomSend);
}

void ScreenshotTour::GrabCustomSend() {
    if (!Save(QStringLiteral("customsend.png"))) return;
    Next(&ScreenshotTour::SendCustom);
}

// Passing true confirms the statistics dialog; success is judged only by the table being empty
// afterwards.
void ScreenshotTour::SendCustom() {
    CCustomSend* custom = ShownCustomScreen(m_frame);
    if (!custom) return Finish(false, QStringLiteral("the personalised send screen is not shown"));
    // "发送": its statistics dialog is grabbed, then confirmed, and the rows go to the service.
    QString why;
    if (!GrabDialog(QStringLiteral("customstats.png"), true, [custom] { custom->Send(); }, why)) return Finish(false, why);
    if (custom->Model()->rowCount() != 0) return Finish(false, QStringLiteral("the personalised send did not go out"));
    Next(&ScreenshotTour::ScheduleCustom);
}

// The empty name makes GrabDialog skip the picture but still accept the dialog. The date is set to
// tomorrow so the send time is in the future.
void ScreenshotTour::ScheduleCustom() {
    CCustomSend* custom = ShownCustomScreen(m_frame);
    if (!custom) return Finish(false, QStringLiteral("the personalised send screen is not shown"));
    // The same list once more, for tomorrow at ten: a batch in the scheduled list.
    custom->LoadDemo();
    custom->ScheduledBox()->setChecked(true);
    custom->DateEdit()->setDate(QDate::currentDate().addDays(1));
    custom->TimeEdit()->setTime(QTime(10, 0));
    QString why;
    if (!GrabDialog(QString(), true, [custom] { custom->Send(); }, why)) return Finish(false, why);
    if (custom->Model()->rowCount() != 0) return Finish(false, QStringLiteral("the scheduled send was not accepted"));
    // Unchecked again so that later sends from this screen are not scheduled.
    custom->ScheduledBox()->setChecked(false);
    Next(&ScreenshotTour::FetchReports);
}

void ScreenshotTour::FetchReports() {
    // The work of the report timers, run now: fetch the service's delivery reports, then fold them.
    FrameHooks& hooks = m_frame.Hooks();
    if (!hooks.fetchReports || !hooks.reportFollowUp) return Finish(false, QStringLiteral("no delivery-report work is set up"));
    hooks.fetchReports();
    // Each follow-up folds a few buffered reports, as timer 6 does every few seconds.
    for (int round = 0; round < 100 && BufferedReports(m_frame) > 0; ++round) hooks.reportFollowUp();
    if (BufferedReports(m_frame) != 0) return Finish(false, QStringLiteral("the delivery reports were not folded"));
    Next(&ScreenshotTour::OpenRecords);
}

void ScreenshotTour::OpenRecords() {
    // As a click on "短信记录": the send records with the batch sent at once selected.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Records) || m_frame.CurrentView() != ViewKind::Records)
        return Finish(false, QStringLiteral("the records are not shown"));
    auto* view = qobject_cast<CRecordView*>(m_frame.WorkingView());
    if (!view) return Finish(false, QStringLiteral("the records are not shown"));
    view->setCurrentWidget(view->SendRecords());
    view->SendRecords()->Refresh();
    // Zero means that no batch has been found yet, so a record whose id is 0 could never be
    // chosen.
    m_sentBatch = 0;
    // Keeps the smallest id among the rows; for example, rows with ids 42 and 41 give 41.
    for (const SendRecordRow& row : view->SendRecords()->Model()->Rows())
        if (!m_sentBatch || row.id < m_sentBatch) m_sentBatch = row.id;
    if (!m_sentBatch || !view->SendRecords()->SelectBatch(m_sentBatch))
        return Finish(false, QStringLiteral("the personalised batch is not in the send records"));
    Next(&ScreenshotTour::GrabRecords);
}

void ScreenshotTour::GrabRecords() {
    if (!Save(QStringLiteral("records.png"))) return;
    Next(&ScreenshotTour::GrabDetails);
}

void ScreenshotTour::GrabDetails() {
    auto* view = qobject_cast<CRecordView*>(m_frame.WorkingView());
    if (!view) return Finish(false, QStringLiteral("the records are not shown"));
    CSendRecordView* records = view->SendRecords();
    // "查看明细" on the selected batch.
    QString why;
    if (!GrabDialog(QStringLiteral("details.png"), false, [records] { records->ViewDetails(); }, why))
        return Finish(false, why);
    // Switching to the scheduled tab and refreshing it here lets GrabScheduled see the batch that
    // ScheduleCustom left.
    view->setCurrentWidget(view->Scheduled());
    view->Scheduled()->Refresh();
    Next(&ScreenshotTour::GrabScheduled);
}

void ScreenshotTour::GrabScheduled() {
    auto* view = qobject_cast<CRecordView*>(m_frame.WorkingView());
    // Requires at least one scheduled row, which should be the batch from ScheduleCustom.
    if (!view || view->Scheduled()->Model()->rowCount() == 0)
        return Finish(false, QStringLiteral("the scheduled list is empty"));
    if (Save(QStringLiteral("scheduled.png"))) Next(&ScreenshotTour::OpenReminders);
}

void ScreenshotTour::OpenReminders() {
    // As a click on "短信提醒", then "添加提醒": the dialog filled in, grabbed, then OK.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Reminders) || m_frame.CurrentView() != ViewKind::Reminders)
        return Finish(false, QStringLiteral("the reminders are not shown"));
    auto* view = qobject_cast<CTaskManageView*>(m_frame.WorkingView());
    if (!view) return Finish(false, QStringLiteral("the reminders are not shown"));
    bool opened = false;
    QString why;
    view->SetDialogRunner([this, &opened, &why](CAddTaskDialog& dialog) {
        opened = true;
        dialog.DateEdit()->setDate(QDate::currentDate().addDays(1));
        dialog.TimeEdit()->setTime(QTime(8, 30));
        dialog.AddNumbers({kContacts[0].number, kContacts[1].number});
        dialog.TextEdit()->setPlainText(QString::fromUtf8(kReminderText));
        // The dialog is the timer's context, so the callback does not run if the dialog is already
        // gone; on a failed write it rejects and leaves why set for the check below.
        QTimer::singleShot(kSettleMs, &dialog, [this, &dialog, &why] {
            if (!Write(QStringLiteral("remindadd.png"), dialog, why)) return dialog.reject();
            dialog.OkButton()->click();  // the reminder's checks and its submission
        });
        return dialog.exec();
    });
    // The count is taken before AddTask so the check afterwards can require exactly one new row.
    const int before = view->Table()->model()->rowCount();
    view->AddTask();
    view->SetDialogRunner([](CAddTaskDialog& dialog) { return dialog.exec(); });
    if (!opened) return Finish(false, QStringLiteral("the reminder dialog did not open"));
    if (!why.isEmpty()) return Finish(false, why);
    if (view->Table()->model()->rowCount() != before + 1) return Finish(false, QStringLiteral("the reminder was not added"));
    // The first row is selected for the reminders picture.
    view->Table()->selectRow(0);
    Next(&ScreenshotTour::GrabReminders);
}

void ScreenshotTour::GrabReminders() {
    if (Save(QStringLiteral("reminders.png"))) Next(&ScreenshotTour::OpenPhrases);
}

void ScreenshotTour::OpenPhrases() {
    // A folder of meeting phrases made with the phrase page's own operations, shown in "日常用语".
    Phrases phrases(m_frame.Context(), m_ui);
    std::vector<PhraseFolder> all;
    if (!phrases.LoadAll(all)) return Finish(false, QStringLiteral("the phrase folders could not be read"));
    m_phraseFolder = 0;
    // If several folders share the name, the last one in the list wins; the same holds for the
    // address folder in FillAddressBook.
    for (const PhraseFolder& f : all)
        if (f.name == kPhraseFolder) m_phraseFolder = f.id;
    if (!m_phraseFolder) {
        if (!phrases.NewRoot(kPhraseFolder, &m_phraseFolder)) return Finish(false, QStringLiteral("the phrase folder could not be made"));
        for (const char* text : kPhrases)
            if (!phrases.AddPhrase(m_phraseFolder, text)) return Finish(false, QStringLiteral("a phrase could not be added"));
    }
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Phrases) || m_frame.CurrentView() != ViewKind::Phrases)
        return Finish(false, QStringLiteral("the phrases are not shown"));
    auto* view = qobject_cast<CMessageView*>(m_frame.WorkingView());
    if (!view) return Finish(false, QStringLiteral("the phrases are not shown"));
    view->Panes()->ReloadTree(m_phraseFolder);
    if (view->Panes()->List()->rowCount() == 0) return Finish(false, QStringLiteral("the phrase folder is empty"));
    // The first phrase is selected so the picture shows a chosen phrase.
    view->Panes()->List()->selectRow(0);
    Next(&ScreenshotTour::GrabPhrases);
}

void ScreenshotTour::GrabPhrases() {
    if (Save(QStringLiteral("phrases.png"))) Next(&ScreenshotTour::InsertPhrase);
}

void ScreenshotTour::InsertPhrase() {
    // The send screen's "插入短语": the first phrase of the folder chosen, grabbed, then "插入".
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Send) || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the send screen is not shown"));
    auto* view = qobject_cast<CdovlView*>(m_frame.WorkingView());
    CMessageSendEx* send = ShownSendScreen(m_frame);
    if (!view || !send) return Finish(false, QStringLiteral("the send screen is not shown"));
    view->setCurrentWidget(send);
    QString why, chosen;
    // This is the same timer technique as GrabDialog, but the dialog is kept open long enough to
    // choose a phrase and insert it instead of simply being closed.
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<CInsertMessageDialog*>(QApplication::activeModalWidget());
        // When the active modal widget is not this dialog, nothing is done, so chosen stays empty
        // and the check after InsertPhrase fails.
        if (!dialog) return;
        if (!dialog->Panes()->SelectFolder(m_phraseFolder) || dialog->Panes()->List()->rowCount() == 0) {
            why = QStringLiteral("the phrase folder is not offered by 插入短语");
            return dialog->reject();
        }
        dialog->Panes()->List()->selectRow(0);
        // The phrase text is read before OnInsert so that it can be compared with the message
        // content afterwards.
        chosen = dialog->Panes()->CurrentPhraseText();
        if (!Write(QStringLiteral("insertphrase.png"), *dialog, why)) return dialog->reject();
        dialog->OnInsert();
    });
    timer.start(kSettleMs);
    send->InsertPhrase();
    timer.stop();
    if (!why.isEmpty()) return Finish(false, why);
    // The content must equal the phrase exactly; text left from TypeMessage next to it would fail
    // this check.
    if (chosen.isEmpty() || send->ContentEdit()->toPlainText() != chosen)
        return Finish(false, QStringLiteral("the phrase did not reach the message"));
    Next(&ScreenshotTour::OpenConversation);
}

void ScreenshotTour::OpenConversation() {
    // A reply waits at the service (scripts/screenshots queued it): fetched as timer 2 does, its
    // pop-up is grabbed and its "查看回复" opens the sender's conversation. Timer 2 may have
    // fetched it already; the pop-up then still names the sender.
    CNewReplyPopup* popup = m_frame.NewReplyPopup();
    if (!popup) return Finish(false, QStringLiteral("there is no reply pop-up"));
    // Replies are fetched only when the pop-up is not already visible, so a reply that was already
    // shown is not fetched a second time.
    if (!popup->isVisible()) {
        if (!m_frame.Hooks().fetchReplies) return Finish(false, QStringLiteral("no reply fetching is set up"));
        m_frame.Hooks().fetchReplies();
    }
    if (!popup->isVisible() || popup->Sender() != QString::fromUtf8(kReplySender))
        return Finish(false, QStringLiteral("the reply did not arrive"));
    if (!Save(QStringLiteral("popup.png"), *popup)) return;
    popup->ChooseItem(CNewReplyPopup::kItemTalk);
    if (m_frame.CurrentView() != ViewKind::Talk) return Finish(false, QStringLiteral("the conversation did not open"));
    // The conversation is looked for first as a child of the working view, and then as the working
    // view itself.
    CTalkView* talk = m_frame.WorkingView() ? m_frame.WorkingView()->findChild<CTalkView*>() : nullptr;
    if (!talk) talk = qobject_cast<CTalkView*>(m_frame.WorkingView());
    if (!talk || talk->HistoryModel()->rowCount() == 0) return Finish(false, QStringLiteral("the conversation is empty"));
    talk->Input()->setFocus(Qt::OtherFocusReason);
    talk->Input()->insertPlainText(QString::fromUtf8(kAnswer));
    Next(&ScreenshotTour::AnswerConversation);
}

void ScreenshotTour::AnswerConversation() {
    CTalkView* talk = m_frame.WorkingView() ? m_frame.WorkingView()->findChild<CTalkView*>() : nullptr;
    if (!talk) talk = qobject_cast<CTalkView*>(m_frame.WorkingView());
    if (!talk) return Finish(false, QStringLiteral("the conversation is not shown"));
    // "发送": the answer goes to the service and is shown first in the history.
    const int before = talk->HistoryModel()->rowCount();
    talk->Send();
    if (talk->HistoryModel()->rowCount() != before + 1 ||
        !talk->HistoryModel()->index(0).data().toString().contains(QString::fromUtf8(kAnswer)))
        return Finish(false, QStringLiteral("the answer was not sent"));
    Next(&ScreenshotTour::GrabConversation);
}

void ScreenshotTour::GrabConversation() {
    if (Save(QStringLiteral("talk.png"))) Next(&ScreenshotTour::GrabCommandDialogs);
}

// The commands run in table order, and the first disabled command or missing dialog ends the tour;
// Finish(true) is reached only after all of them.
void ScreenshotTour::GrabCommandDialogs() {
    // The dialogs the tool bar opens, each through its command as a click would, then cancelled.
    const struct {
        int command;
        const char* picture;
    } shots[] = {
        {kCmdSettings, "settings.png"},
        {kCmdRestore, "restore.png"},
        {kCmdUserManage, "users.png"},
        {kCmdBillQuery, "bill.png"},
        {kCmdPurchaseQuery, "purchase.png"},
    };
    for (const auto& shot : shots) {
        if (!m_frame.IsCommandEnabled(shot.command))
            return Finish(false, QStringLiteral("the command of %1 is disabled").arg(QString::fromUtf8(shot.picture)));
        QString why;
        // shot is captured by reference; this is safe to rely on here only because open runs
        // inside this same iteration.
        if (!GrabDialog(QString::fromUtf8(shot.picture), false, [this, &shot] { m_frame.ExecuteCommand(shot.command); }, why))
            return Finish(false, why);
    }
    Finish(true);
}

// The timer is local and is started before open, so it fires inside the dialog's nested event
// loop. If open returns without showing a modal dialog, the timer is stopped before it fires and
// shown stays false. The function returns true only when the dialog was shown and, if a name was
// given, its picture was written.
bool ScreenshotTour::GrabDialog(const QString& name, bool accept, const std::function<void()>& open, QString& why) {
    // The dialog runs its own event loop inside `open`; this timer fires in it once painted.
    bool shown = false, saved = false;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        shown = true;
        // An empty name counts as saved, so the dialog is only closed.
        saved = name.isEmpty() || Write(name, *dialog, why);
        if (accept) dialog->accept();
        else dialog->reject();
    });
    timer.start(kSettleMs);
    open();
    timer.stop();
    // A message that Write set is kept; otherwise, for example, a name of "bill.png" gives
    // "bill.png: the dialog did not show".
    if (!shown && why.isEmpty()) why = (name.isEmpty() ? QStringLiteral("a dialog") : name) + QStringLiteral(": the dialog did not show");
    return shown && saved;
}

// The folder is found by name or created; contacts are added only when it is empty. The first
// failed Add returns false and leaves the contacts added before it in place.
bool ScreenshotTour::FillAddressBook() {
    // The same core operations as the address-book screens, so refusals show as they would there.
    AppContext& ctx = m_frame.Context();
    ContactFolders folders(ctx, m_ui);
    std::vector<ContactFolder> all;
    if (!folders.LoadAll(all)) return false;
    m_addressFolder = 0;
    for (const ContactFolder& f : all)
        if (f.name == kFolderName) m_addressFolder = f.id;
    if (!m_addressFolder && !folders.NewRoot(kFolderName, &m_addressFolder)) return false;

    ContactList list(ctx, m_ui);
    if (!list.Fill(m_addressFolder)) return false;
    if (list.Total() > 0) return true;  // contacts of the account's own are shown as they are
    ContactEditor editor(ctx, m_ui);
    for (const DemoContact& c : kContacts) {
        ContactInput in;
        in.name = c.name;
        in.salutation = c.salutation;
        in.number = c.number;
        in.sex = c.sex;
        in.remark = c.remark;
        if (!editor.Add(m_addressFolder, in)) return false;
    }
    return true;
}

// Runs right after GrabMain and fills the data that the address-book, send and reminder steps use.
void ScreenshotTour::OpenAddressBook() {
    if (!FillAddressBook()) return Finish(false, QStringLiteral("the address book could not be filled"));
    // As a click on "名片管理" in the navigation bar.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Contacts) || m_frame.CurrentView() != ViewKind::Contacts)
        return Finish(false, QStringLiteral("the address book is not shown"));
    auto* view = qobject_cast<CMgrCardView*>(m_frame.WorkingView());
    if (!view || !view->FolderTree()->SelectFolder(m_addressFolder))
        return Finish(false, QStringLiteral("the folder of the address book is not shown"));
    // A row is selected only when one exists; with none selected, GrabContact stops the tour.
    if (view->ContactTable()->model()->rowCount() > 0) view->ContactTable()->selectRow(0);
    Next(&ScreenshotTour::GrabAddressBook);
}

void ScreenshotTour::GrabAddressBook() {
    if (!Save(QStringLiteral("addressbook.png"))) return;
    Next(&ScreenshotTour::GrabContact);
}

// Modifying a contact needs a selection with at least one number, which OpenAddressBook's row
// selection provides.
void ScreenshotTour::GrabContact() {
    auto* view = qobject_cast<CMgrCardView*>(m_frame.WorkingView());
    if (!view || view->Selection().numbers.empty())
        return Finish(false, QStringLiteral("no contact is selected in the address book"));
    // The view's own "修改名片" command; its dialog is grabbed once painted, then cancelled.
    bool opened = false;
    bool saved = false;
    view->SetDialogRunner([this, &opened, &saved](QDialog& dialog) {
        opened = true;
        QTimer::singleShot(kSettleMs, &dialog, [this, &saved, &dialog] {
            saved = Save(QStringLiteral("contact.png"), dialog);
            dialog.reject();
        });
        return dialog.exec();
    });
    view->ModifyContact();
    view->SetDialogRunner([](QDialog& dialog) { return dialog.exec(); });
    if (!opened) return Finish(false, QStringLiteral("the contact dialog did not open"));
    if (saved) Next(&ScreenshotTour::PickFolder);  // a failed save has already ended the tour
}

// Grabs the whole main frame.
bool ScreenshotTour::Save(const QString& name) { return Save(name, m_frame); }

// On failure it has already called Finish, so callers must stop at once when it returns false.
bool ScreenshotTour::Save(const QString& name, QWidget& widget) {
    QString why;
    if (Write(name, widget, why)) return true;
    Finish(false, why);
    return false;
}

bool ScreenshotTour::Write(const QString& name, QWidget& widget, QString& why) {
    const QString path = QDir(m_folder).filePath(name);
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so
    // it is safe to call before every picture.
    if (!QDir().mkpath(m_folder) || !widget.grab().save(path, "PNG")) {
        why = QStringLiteral("cannot write ") + path;
        return false;
    }
    std::fprintf(stderr, "dovl: wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

// The recorded notices are printed only when the tour fails, to help explain the failure. The
// frame is closed before QCoreApplication::exit sets the exit code to 0 or 1.
void ScreenshotTour::Finish(bool ok, const QString& why) {
    if (!ok) {
        std::fprintf(stderr, "dovl: screenshots failed: %s\n", qPrintable(why));
        for (const QString& m : m_messages) std::fprintf(stderr, "  shown: %s\n", qPrintable(m));
    }
    m_frame.close();  // the exit sequence logs off
    QCoreApplication::exit(ok ? 0 : 1);
}

}  // namespace dovl

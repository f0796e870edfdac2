#include "ScreenshotTour.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "CLoginView.h"
#include "CMainFrame.h"
#include "QtUiPort.h"
#include "CNavigationBar.h"
#include "addressbook/CMgrCardView.h"
#include "addressbook/ContactEditor.h"
#include "addressbook/ContactFolders.h"
#include "addressbook/ContactList.h"
#include "app/AppContext.h"
#include "send/CMessageSendEx.h"
#include "send/CSelCardFolderView.h"
#include "send/CdovlView.h"
#include "send/RecipientPickerPanes.h"
#include "widgets/CFolderTree.h"

namespace dovl {

namespace {

// Time for layouts, fonts and the first paint to settle before a picture is taken.
constexpr int kSettleMs = 700;

// Typed beside the folder row of the send picture.
const char* const kNumbers[] = {"13712340001", "15012340002"};
const char* const kMessage = "各位同事：明天上午九点在三楼会议室召开季度总结会，请准时参加。";

// The folder of the address-book pictures and the contacts put into it when it is empty.
const char* const kFolderName = "同事";
struct DemoContact {
    const char* name;
    const char* salutation;
    const char* number;
    const char* sex;
    const char* remark;
};
const DemoContact kContacts[] = {
    {"王建国", "王经理", "13800000001", "男", "销售部"},
    {"李秀英", "李主管", "13912345678", "女", "财务部"},
    {"张伟", "张工", "13651234567", "男", "技术部"},
    {"陈静", "陈老师", "15987654321", "女", "培训部"},
};

QString Env(const char* name) { return qEnvironmentVariable(name).trimmed(); }

}  // namespace

bool ScreenshotTour::Requested() { return !Env(kFolderVariable).isEmpty(); }

void ScreenshotTour::Start(CMainFrame& frame, QtUiPort& ui) {
    auto* tour = new ScreenshotTour(frame, ui);
    tour->Next(&ScreenshotTour::GrabLogin);
}

ScreenshotTour::ScreenshotTour(CMainFrame& frame, QtUiPort& ui)
    : QObject(&frame), m_frame(frame), m_ui(ui), m_folder(Env(kFolderVariable)) {
    // Nobody answers boxes during the tour: notices are written down, questions get Cancel.
    m_ui.SetMessageHook([this](const QtUiPort::Shown& shown) {
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text);
    });
    m_ui.SetQuestionHook([this](const QtUiPort::Shown& shown) {
        m_messages << QString::fromStdString(shown.caption + ": " + shown.text + " (Cancel)");
        return false;
    });
}

void ScreenshotTour::Next(void (ScreenshotTour::*step)()) {
    QTimer::singleShot(kSettleMs, this, [this, step] { (this->*step)(); });
}

void ScreenshotTour::GrabLogin() {
    if (!m_frame.LoginView()) return Finish(false, QStringLiteral("the login view is not shown"));
    if (!Save(QStringLiteral("login.png"))) return;
    Next(&ScreenshotTour::LogIn);
}

void ScreenshotTour::LogIn() {
    CLoginView* login = m_frame.LoginView();
    auto* account = login->findChild<QLineEdit*>(QStringLiteral("account"));
    auto* user = login->findChild<QLineEdit*>(QStringLiteral("user"));
    auto* password = login->findChild<QLineEdit*>(QStringLiteral("password"));
    if (!account || !user || !password) return Finish(false, QStringLiteral("the login fields were not found"));
    account->setText(Env("DOVL_SCREENSHOT_ACCOUNT"));
    user->setText(Env("DOVL_SCREENSHOT_USER"));
    password->setText(qEnvironmentVariable("DOVL_PASSWORD"));
    login->OnLogin();  // the real exchange with the service; the frame switches views on success
    if (!m_frame.Context().session.Online || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the login did not end online"));
    Next(&ScreenshotTour::GrabMain);
}

void ScreenshotTour::GrabMain() {
    if (!Save(QStringLiteral("main.png"))) return;
    Next(&ScreenshotTour::OpenAddressBook);
}

void ScreenshotTour::PickFolder() {
    // As a click on "短信发送", then on the folder in the picker beside the send screen.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Send) || m_frame.CurrentView() != ViewKind::Send)
        return Finish(false, QStringLiteral("the send screen is not shown"));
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
    if (Save(QStringLiteral("send.png"))) Finish(true);  // a failed save has already ended the tour
}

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

void ScreenshotTour::OpenAddressBook() {
    if (!FillAddressBook()) return Finish(false, QStringLiteral("the address book could not be filled"));
    // As a click on "名片管理" in the navigation bar.
    if (!m_frame.Navigation()->ChooseItem(ViewKind::Contacts) || m_frame.CurrentView() != ViewKind::Contacts)
        return Finish(false, QStringLiteral("the address book is not shown"));
    auto* view = qobject_cast<CMgrCardView*>(m_frame.WorkingView());
    if (!view || !view->FolderTree()->SelectFolder(m_addressFolder))
        return Finish(false, QStringLiteral("the folder of the address book is not shown"));
    if (view->ContactTable()->model()->rowCount() > 0) view->ContactTable()->selectRow(0);
    Next(&ScreenshotTour::GrabAddressBook);
}

void ScreenshotTour::GrabAddressBook() {
    if (!Save(QStringLiteral("addressbook.png"))) return;
    Next(&ScreenshotTour::GrabContact);
}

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

bool ScreenshotTour::Save(const QString& name) { return Save(name, m_frame); }

bool ScreenshotTour::Save(const QString& name, QWidget& widget) {
    const QString path = QDir(m_folder).filePath(name);
    if (!QDir().mkpath(m_folder) || !widget.grab().save(path, "PNG")) {
        Finish(false, QStringLiteral("cannot write ") + path);
        return false;
    }
    std::fprintf(stderr, "dovl: wrote %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return true;
}

void ScreenshotTour::Finish(bool ok, const QString& why) {
    if (!ok) {
        std::fprintf(stderr, "dovl: screenshots failed: %s\n", qPrintable(why));
        for (const QString& m : m_messages) std::fprintf(stderr, "  shown: %s\n", qPrintable(m));
    }
    m_frame.close();  // the exit sequence logs off
    QCoreApplication::exit(ok ? 0 : 1);
}

}  // namespace dovl

/*
 * Walks the address book through the real main frame against a simulated service process started
 * by SimProcess, and ends by checking what was sent. After a login typed into the login view, it
 * makes two folders, a custom column and three contacts through the contacts view's own commands
 * and dialogs. It then adds the child folder to the send list from the picker beside the send
 * screen and sends a typed message. It verifies the service's request journal and the local send
 * tables. One dialog runner answers every dialog the contacts view opens, reading `folderName` and
 * `contact` at the moment a dialog appears, so each must be set before the command that opens it.
 */
#include "TestAddressBookWalk.h"

#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <map>

#include "CLoginView.h"
#include "CNavigationBar.h"
#include "GuiFixture.h"
#include "SessionServices.h"
#include "SimProcess.h"
#include "addressbook/CAddCardDialog.h"
#include "addressbook/CAddFolder.h"
#include "addressbook/CCusAddCol.h"
#include "addressbook/CCusColDialog.h"
#include "addressbook/CMgrCardView.h"
#include "send/CMessageSendEx.h"
#include "send/CSelCardFolderView.h"
#include "send/CdovlView.h"
#include "send/RecipientPickerPanes.h"
#include "send/SelCardView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"
#include "widgets/ContactTableModel.h"

namespace dovl {
namespace {

// A click on a tree item where the person would click it.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    // QVERIFY returns from this void helper on failure, so a missing tree or item fails the test
    // without a click; scrolling first puts the item's rectangle inside the viewport the click
    // targets.
    QVERIFY(tree && item);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

QTreeWidgetItem* NavigationItem(CMainFrame& frame, ViewKind kind) {
    const QString text = frame.Navigation()->ItemText(kind);
    // The entry is found by its displayed text at any depth and the first match wins; null when
    // the bar has no such text, which ClickItem's check then fails on.
    const auto found = frame.Navigation()->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QPushButton* ButtonNamed(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

// Shows a dialog, lets `fill` type into it and clicks its OK button; the dialog's result.
template <class Fill>
int ClickOk(QDialog& dialog, Fill&& fill) {
    dialog.show();
    fill();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QPushButton* ok = box ? box->button(QDialogButtonBox::Ok) : nullptr;
    // Without an OK button nothing is clicked and the dialog counts as refused.
    if (!ok) return int(QDialog::Rejected);
    QTest::mouseClick(ok, Qt::LeftButton);
    dialog.hide();  // a refusal keeps it open; the caller's checks tell
    return dialog.result();
}

// Typing as an input method commits Chinese text (key clicks carry Latin-1 only).
void Commit(QWidget* widget, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(widget, &event);
}

void TypeInto(QLineEdit* edit, const QString& text) {
    // The commit string is inserted at the cursor rather than replacing the text, so the edit is
    // emptied first.
    edit->clear();
    Commit(edit, text);
}

struct NewContact {
    QString name;
    QString number;
    QString department;  // the custom column, empty for none
};

// The values of one request parameter in the journal, one per request of `page`.
std::vector<QString> Journaled(const QJsonArray& entries, const QString& page, const QString& name) {
    // Each journal entry carries a "page" and "params" as [name, value] pairs; for example an
    // entry of page "SendMessSMS.asp" with [["Phones","a;b"]] yields "a;b". Entries of other pages
    // are skipped, and a request naming the parameter twice contributes both values.
    std::vector<QString> values;
    for (const QJsonValue& e : entries) {
        if (e[QStringLiteral("page")].toString() != page) continue;
        for (const QJsonValue& p : e[QStringLiteral("params")].toArray())
            if (p.toArray().at(0).toString() == name) values.push_back(p.toArray().at(1).toString());
    }
    return values;
}

int Count(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(db);
    // -1 survives a failed query or an empty result, so such a query never matches an expected
    // count of 0 or more.
    int n = -1;
    if (rs.Open(sql, params) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

}  // namespace

void TestAddressBookWalk::folderToSendScreenToService() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    // Both the service host and domain point at the simulated process, so every request the client
    // makes lands in its journal.
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);
    // The views as the program wires them.
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* p) { return new CdovlView(frame, p); });
    InstallRecipientPicker(frame);
    frame.SetViewFactory(ViewKind::Contacts, [&frame](QWidget* p) { return new CMgrCardView(frame, p); });
    frame.resize(1100, 720);
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    // A real login of the demo administrator.
    CLoginView* login = frame.LoginView();
    QVERIFY(login);
    TypeInto(login->AccountEdit(), QStringLiteral("demo001"));
    TypeInto(login->UserEdit(), QStringLiteral("admin"));
    TypeInto(login->PasswordEdit(), QStringLiteral("admin123"));
    QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
    // On a failed login, the first message the program showed becomes the failure text.
    QVERIFY2(fx.Ctx().session.Online, fx.shown.empty() ? "" : fx.shown[0].text.c_str());
    QCOMPARE(frame.CurrentView(), ViewKind::Send);

    // "名片管理" in the navigation bar.
    ClickItem(frame.Navigation()->Tree(), NavigationItem(frame, ViewKind::Contacts));
    QCOMPARE(frame.CurrentView(), ViewKind::Contacts);
    auto* book = qobject_cast<CMgrCardView*>(frame.WorkingView());
    QVERIFY(book);
    CFolderTree* tree = book->FolderTree();

    // What the person types into each dialog the view opens; every dialog is closed with OK.
    QString folderName;
    NewContact contact;
    // Dialogs are dispatched by their type; any other dialog is answered as refused, so an
    // unexpected dialog leaves its command without effect.
    book->SetDialogRunner([&](QDialog& d) -> int {
        if (auto* f = qobject_cast<CAddFolder*>(&d))
            return ClickOk(d, [&] { TypeInto(f->NameEdit(), folderName); });
        if (auto* c = qobject_cast<CAddCardDialog*>(&d))
            return ClickOk(d, [&] {
                TypeInto(c->NameEdit(), contact.name);
                TypeInto(c->NumberEdit(), contact.number);
                if (!contact.department.isEmpty()) {
                    QTableWidget* grid = c->CustomGrid();
                    for (int r = 0; r < grid->rowCount(); ++r)
                        if (grid->item(r, 0)->text() == QStringLiteral("部门")) grid->item(r, 1)->setText(contact.department);
                }
            });
        if (auto* m = qobject_cast<CCusColDialog*>(&d)) {
            // The column manager: "增加自定义列" opens the editor, which takes the new column.
            m->SetEditorRunner([](QDialog& e) -> int {
                auto* editor = qobject_cast<CCusAddCol*>(&e);
                if (!editor) return int(QDialog::Rejected);
                return ClickOk(e, [&] { TypeInto(editor->NameEdit(), QStringLiteral("部门")); });
            });
            return ClickOk(d, [&] {
                QPushButton* add = ButtonNamed(m, QStringLiteral("增加自定义列"));
                if (add) QTest::mouseClick(add, Qt::LeftButton);
            });
        }
        return int(QDialog::Rejected);
    });

    // A root folder, then a child of it.
    folderName = QStringLiteral("客户");
    book->Command(QStringLiteral("新建根目录"))->trigger();
    QCOMPARE(tree->FolderCount(), 1);
    // "新建子目录" acts on the current folder, so the root is selected first.
    ClickItem(tree, tree->topLevelItem(0));
    QCOMPARE(tree->CurrentFolderName(), QStringLiteral("客户"));
    folderName = QStringLiteral("北京客户");
    book->Command(QStringLiteral("新建子目录"))->trigger();
    QCOMPARE(tree->FolderCount(), 2);
    QCOMPARE(tree->CurrentFolderName(), QStringLiteral("北京客户"));
    // The folder's id identifies the same folder later in the picker tree and in the SQL checks.
    const int folder = tree->CurrentFolder();
    QCOMPARE(tree->FindFolder(folder)->parent(), tree->topLevelItem(0));

    // The custom column, then three contacts through the contact dialog, one with a value in it.
    fx.shown.clear();
    book->Command(QStringLiteral("自定义列"))->trigger();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"列添加成功!"});
    QCOMPARE(Count(fx.Ctx().db, "SELECT COUNT(*) FROM 名片列自定义 WHERE vwName = '部门' AND tblName = '用户表'"), 1);
    fx.shown.clear();
    QPushButton* addButton = ButtonNamed(book, QStringLiteral("添加名片"));
    QVERIFY(addButton);
    const std::vector<NewContact> contacts = {
        {QStringLiteral("张三"), QStringLiteral("13800000011"), QStringLiteral("销售部")},
        {QStringLiteral("李四"), QStringLiteral("13800000012"), {}},
        {QStringLiteral("王五"), QStringLiteral("13900000013"), {}},
    };
    for (const NewContact& c : contacts) {
        contact = c;
        QTest::mouseClick(addButton, Qt::LeftButton);
    }
    QVERIFY2(fx.shown.empty(), fx.shown.front().text.c_str());
    // With the folder id bound, exactly one contact in it holds "销售部", which is the first of the
    // three.
    QCOMPARE(Count(fx.Ctx().db, "SELECT COUNT(*) FROM 用户表 WHERE 组别 = ? AND 部门 = '销售部'", {folder}), 1);
    QCOMPARE(book->CounterLabel()->text(), QStringLiteral("名片数：3"));
    ContactTableModel* model = book->Model();
    // The custom column's place in the model is found by its header text; if several match, the
    // last one wins.
    int department = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("部门")) department = c;
    QVERIFY(department >= 0);
    std::map<std::string, QString> shownDepartment;
    for (int r = 0; r < model->rowCount(); ++r)
        shownDepartment[model->Number(r)] = model->data(model->index(r, department)).toString();
    QCOMPARE(shownDepartment["13800000011"], QStringLiteral("销售部"));
    QCOMPARE(shownDepartment["13800000012"], QString());

    // "短信发送" in the navigation bar: the picker beside the send screen offers the new folder.
    ClickItem(frame.Navigation()->Tree(), NavigationItem(frame, ViewKind::Send));
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
    CMessageSendEx* screen = ShownSendScreen(frame);
    auto* folders = qobject_cast<CSelCardFolderView*>(frame.SidePanes()->widget(0));
    auto* cards = qobject_cast<SelCardView*>(frame.SidePanes()->widget(1));
    // A pane of another type casts to null, which this check catches before any use.
    QVERIFY(screen && folders && cards);
    QTreeWidgetItem* item = folders->FolderTree()->FindFolder(folder);
    QVERIFY(item);
    ClickItem(folders->FolderTree(), item);
    // Selecting the folder lists its three contacts in the card pane.
    QCOMPARE(cards->Model()->rowCount(), 3);
    // The folder's context menu: "快速添加整个[北京客户]目录" puts it into the send list as one row.
    std::unique_ptr<QMenu> menu(folders->MenuFor(item));
    QAction* quickAdd = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("快速添加整个[北京客户]目录")) quickAdd = a;
    QVERIFY(quickAdd);
    quickAdd->trigger();
    // The whole folder becomes one row rather than three numbers, while the count label reports
    // the three numbers it stands for.
    QCOMPARE(screen->NumberList()->count(), 1);
    QVERIFY(CMessageSendEx::IsFolderRow(screen->NumberList()->item(0)));
    QCOMPARE(screen->NumberList()->item(0)->text(), QStringLiteral("北京客户"));
    QCOMPARE(screen->CountLabel()->text(), QStringLiteral("数量[3]"));

    // The message, typed; then "发送".
    const QString message = QStringLiteral("周五下午三点产品发布会");
    // The window is activated again so that the click below can give the content edit the focus
    // that the next check requires.
    frame.activateWindow();  // the dialogs had the focus last
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTest::mouseClick(screen->ContentEdit()->viewport(), Qt::LeftButton);
    QVERIFY(screen->ContentEdit()->hasFocus());
    Commit(screen->ContentEdit(), message);
    QCOMPARE(screen->ContentEdit()->toPlainText(), message);
    // Clearing the journal leaves only the requests made by this send.
    QVERIFY(sim.Control("/control/journal/clear", "{}"));
    fx.shown.clear();
    QTest::mouseClick(screen->SendButton(), Qt::LeftButton);
    QVERIFY2(fx.Texts() == std::vector<std::string>{"短信已发送，请查阅短信记录!"},
             fx.shown.empty() ? "nothing shown" : fx.shown.front().text.c_str());

    // The service was asked for exactly the folder's numbers, each once, with the typed text.
    std::string body;
    QVERIFY(sim.Get("/control/journal", body));
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(body))[QStringLiteral("entries")].toArray();
    QVERIFY(!entries.isEmpty());
    QStringList submitted;
    // Phones holds ';'-separated numbers, possibly over several requests;
    // "13800000012;13800000011;" gives two numbers, SkipEmptyParts drops the trailing empty piece,
    // and sorting makes their order irrelevant. Comparing the whole list proves each number went
    // exactly once.
    for (const QString& phones : Journaled(entries, QStringLiteral("SendMessSMS.asp"), QStringLiteral("Phones")))
        submitted += phones.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    submitted.sort();
    QCOMPARE(submitted, (QStringList{"13800000011", "13800000012", "13900000013"}));
    const std::vector<QString> approved = Journaled(entries, QStringLiteral("MessSMSQuery.asp"), QStringLiteral("Content"));
    QCOMPARE(approved.size(), size_t(1));
    // The check is containment, not equality, so the Content value may carry more than the typed
    // text.
    QVERIFY2(approved[0].contains(message), qPrintable(approved[0]));

    // The local send record: one batch, each number with the service's job identifier.
    CADODatabase& db = fx.Ctx().db;
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录表"), 1);
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录表 WHERE 发送内容 LIKE ?", {"%" + message.toStdString() + "%"}), 1);
    for (const QString& n : submitted)
        QVERIFY2(Count(db, "SELECT COUNT(*) FROM 发送记录明细表 WHERE 接收号码 = ? AND SMID <> '' AND 发送组ID = (SELECT MAX(ID) FROM 发送记录表)",
                       {n.toStdString()}) == 1,
                 qPrintable(n));
    // Three detail rows in total means no number was stored beyond the three checked above.
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录明细表"), 3);
}

}  // namespace dovl

#include "TestRecipientPicker.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QtTest>
#include <algorithm>

#include "GuiFixture.h"
#include "send/CMessageSendEx.h"
#include "send/CSelCardFolderView.h"
#include "send/CdovlView.h"
#include "send/RecipientPickerPanes.h"
#include "send/SelCardView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"

namespace dovl {
namespace {

int NewFolder(AppContext& ctx, const std::string& name) {
    ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES (?, 0, ?)", {name, name});
    CADORecordset rs(ctx.db);
    int id = 0;
    if (rs.Open("SELECT MAX(目录编号) FROM 目录表") && !rs.IsEOF()) rs.GetFieldValue(0, id);
    return id;
}

// `count` contacts first, first + 1, ... named 联系人1, 联系人2, ... with one status (NULL: none).
void NewContacts(AppContext& ctx, int folder, int count, long long first, const char* status = nullptr) {
    DbTransaction tx(ctx.db);
    for (int i = 0; i < count; ++i)
        ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别, 状态) VALUES (?, ?, ?, '未知', ?)",
                       {folder, "联系人" + std::to_string(i + 1), std::to_string(first + i),
                        status ? SqlParam(std::string(status)) : SqlParam()});
    tx.Commit();
}

void NewContact(AppContext& ctx, int folder, const std::string& number, const std::string& name) {
    ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别) VALUES (?, ?, ?, '未知')", {folder, name, number});
}

void CopyInto(AppContext& ctx, int folder, const std::string& number) {
    ctx.db.Execute("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, ?)", {folder, number});
}

// The send layout with the picker in its left column.
struct PickerLayout {
    CMessageSendEx* screen = nullptr;
    CSelCardFolderView* folders = nullptr;
    SelCardView* cards = nullptr;
};

PickerLayout ShowSendLayout(CMainFrame& frame) {
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* p) { return new CdovlView(frame, p); });
    InstallRecipientPicker(frame);
    frame.resize(1100, 720);
    frame.show();
    frame.ShowSendLayout();
    PickerLayout l;
    l.screen = ShownSendScreen(frame);
    l.folders = qobject_cast<CSelCardFolderView*>(frame.SidePanes()->widget(0));
    l.cards = qobject_cast<SelCardView*>(frame.SidePanes()->widget(1));
    return l;
}

std::vector<std::string> ListedNumbers(const SelCardView& cards) {
    std::vector<std::string> numbers;
    for (int r = 0; r < cards.Model()->rowCount(); ++r) numbers.push_back(cards.Model()->Row(r).number);
    return numbers;
}

std::vector<QString> RowTexts(const QListWidget& list) {
    std::vector<QString> texts;
    for (int r = 0; r < list.count(); ++r) texts.push_back(list.item(r)->text());
    return texts;
}

}  // namespace

void TestRecipientPicker::contactViewPagesIn() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int big = NewFolder(fx.Ctx(), "大客户");
    NewContacts(fx.Ctx(), big, 750, 13800000000LL);
    NewContacts(fx.Ctx(), big, 20, 13900000000LL, "退订");
    const PickerLayout l = ShowSendLayout(frame);
    QVERIFY(l.screen && l.folders && l.cards);
    QCOMPARE(l.folders->Caption()->text(), QStringLiteral("左键明细/右键添加"));
    QCOMPARE(l.cards->Caption()->text(), QStringLiteral("名片明细清单"));
    // "添加名片" is live and brings the picker's tree forward.
    QVERIFY(l.screen->AddCardButton()->isEnabled());

    // A folder click lists the first 300 permitted contacts.
    QVERIFY(l.folders->FolderTree()->SelectFolder(big));
    QCOMPARE(l.cards->Model()->rowCount(), 300);
    QCOMPARE(l.cards->Model()->Row(299).number, std::string("13800000299"));
    QVERIFY(l.cards->Model()->canFetchMore({}));

    // Scrolling to the end asks for more: the remaining 450 (a page holds up to 500), and no
    // unsubscribed contact among them.
    QCoreApplication::processEvents();  // the view lays out the rows: the bar gets its range
    QScrollBar* bar = l.cards->Table()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QCOMPARE(l.cards->Model()->rowCount(), 750);
    QCOMPARE(l.cards->Model()->Row(749).number, std::string("13800000749"));
    QVERIFY(!l.cards->Model()->canFetchMore({}));
    l.cards->LoadMore();
    QCOMPARE(l.cards->Model()->rowCount(), 750);

    // Choosing the folder again starts over.
    l.folders->FolderTree()->SelectFolder(big);
    QCOMPARE(l.cards->Model()->rowCount(), 300);
}

void TestRecipientPicker::copiedMembersSkipZeroNumbers() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int owners = NewFolder(fx.Ctx(), "来源");
    const int team = NewFolder(fx.Ctx(), "小组");
    NewContact(fx.Ctx(), owners, "13800000001", "甲");
    NewContact(fx.Ctx(), owners, "01088886666", "座机");
    NewContact(fx.Ctx(), team, "13800000002", "乙");
    CopyInto(fx.Ctx(), team, "13800000001");
    CopyInto(fx.Ctx(), team, "01088886666");
    const PickerLayout l = ShowSendLayout(frame);
    QVERIFY(l.folders && l.cards);

    // The copied contact is offered, the copied number starting with "0" is not.
    QVERIFY(l.folders->FolderTree()->SelectFolder(team));
    QCOMPARE(ListedNumbers(*l.cards), (std::vector<std::string>{"13800000001", "13800000002"}));
    l.cards->AddAll();
    QCOMPARE(frame.PendingRecipients(), (std::vector<std::string>{"13800000001", "13800000002"}));
    frame.PendingRecipients().clear();
    l.folders->QuickAddFolder(team, QStringLiteral("小组"));
    QCOMPARE(frame.PendingRecipients(), (std::vector<std::string>{"13800000001", "13800000002"}));

    // Its owner folder still offers it.
    QVERIFY(l.folders->FolderTree()->SelectFolder(owners));
    QCOMPARE(ListedNumbers(*l.cards), (std::vector<std::string>{"13800000001", "01088886666"}));
}

void TestRecipientPicker::folderWithReferencesPagesIn() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int big = NewFolder(fx.Ctx(), "大客户");
    const int other = NewFolder(fx.Ctx(), "其他");
    // Owned: 10 unsubscribed, then 295 permitted; then the other folder's 20 contacts, one of
    // them unsubscribed and one a number starting with "0", referenced from the big folder
    // (their 记录编号 come after the owned ones); then 100 more owned.
    NewContacts(fx.Ctx(), big, 10, 13700000000LL, "退订");
    NewContacts(fx.Ctx(), big, 295, 13800000000LL);
    NewContacts(fx.Ctx(), other, 18, 13900000000LL);
    NewContacts(fx.Ctx(), other, 1, 13900000100LL, "退订");
    NewContact(fx.Ctx(), other, "01088886666", "座机");
    for (int i = 0; i < 18; ++i) CopyInto(fx.Ctx(), big, std::to_string(13900000000LL + i));
    CopyInto(fx.Ctx(), big, "13900000100");
    CopyInto(fx.Ctx(), big, "01088886666");
    CopyInto(fx.Ctx(), big, "13800000000");  // a reference to one of its own rows lists it once
    NewContacts(fx.Ctx(), big, 100, 15000000000LL);
    const PickerLayout l = ShowSendLayout(frame);
    QVERIFY(l.folders && l.cards);

    // The first page is 300 permitted rows in 记录编号 order: the owned 295, then 5 referenced.
    QVERIFY(l.folders->FolderTree()->SelectFolder(big));
    QCOMPARE(l.cards->Model()->rowCount(), 300);
    QCOMPARE(l.cards->Model()->Row(0).number, std::string("13800000000"));
    QCOMPARE(l.cards->Model()->Row(294).number, std::string("13800000294"));
    QCOMPARE(l.cards->Model()->Row(299).number, std::string("13900000004"));
    QVERIFY(l.cards->Model()->canFetchMore({}));

    // The next page: the other 13 referenced, then the 100 owned after them; nothing twice.
    l.cards->LoadMore();
    std::vector<std::string> listed = ListedNumbers(*l.cards);
    QCOMPARE(listed.size(), size_t(295 + 18 + 100));
    QCOMPARE(listed[312], std::string("13900000017"));
    QCOMPARE(listed.back(), std::string("15000000099"));
    std::sort(listed.begin(), listed.end());
    QVERIFY(std::adjacent_find(listed.begin(), listed.end()) == listed.end());

    // The whole-folder command lists the same numbers.
    l.folders->QuickAddFolder(big, QStringLiteral("大客户"));
    std::vector<std::string> added = frame.PendingRecipients();
    std::sort(added.begin(), added.end());
    QCOMPARE(added, listed);
}

void TestRecipientPicker::sendingFilter_data() {
    QTest::addColumn<QString>("accountType");
    QTest::addColumn<bool>("askAuthorisation");
    QTest::addColumn<QStringList>("offered");  // statuses offered, "" for none stored
    QTest::newRow("other account") << QStringLiteral("正式用户") << false
                                   << QStringList{"", "订阅", "新号码", "未授权", "已授权"};
    QTest::newRow("white list") << QStringLiteral("白名单用户") << false << QStringList{"已授权"};
    QTest::newRow("white list asking") << QStringLiteral("白名单用户") << true
                                       << QStringList{"", "订阅", "退订", "无效", "新号码"};
}

void TestRecipientPicker::sendingFilter() {
    QFETCH(QString, accountType);
    QFETCH(bool, askAuthorisation);
    QFETCH(QStringList, offered);
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    fx.Ctx().session.UserType = accountType.toStdString();
    fx.Ctx().session.AskAuthorisation = askAuthorisation;
    const int folder = NewFolder(fx.Ctx(), "客户");
    // One contact per status, the status as its name.
    const QStringList statuses{"", "订阅", "退订", "无效", "新号码", "未授权", "已授权"};
    for (int i = 0; i < statuses.size(); ++i)
        fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别, 状态) VALUES (?, ?, ?, '未知', ?)",
                            {folder, statuses[i].toStdString(), std::to_string(13800000000LL + i),
                             statuses[i].isEmpty() ? SqlParam() : SqlParam(statuses[i].toStdString())});
    const PickerLayout l = ShowSendLayout(frame);
    QVERIFY(l.folders && l.cards);
    QVERIFY(l.folders->FolderTree()->SelectFolder(folder));
    QStringList listed;
    for (int r = 0; r < l.cards->Model()->rowCount(); ++r) listed << QString::fromStdString(l.cards->Model()->Row(r).name);
    QCOMPARE(listed, offered);

    // The whole-folder commands apply the same filter.
    l.folders->QuickAddFolder(folder, QStringLiteral("客户"));
    QCOMPARE(frame.PendingRecipients().size(), size_t(offered.size()));
}

void TestRecipientPicker::addCommandsListEachNumberOnce() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int clients = NewFolder(fx.Ctx(), "客户");
    const int friends = NewFolder(fx.Ctx(), "朋友");
    NewContacts(fx.Ctx(), clients, 3, 13800000000LL);
    NewContact(fx.Ctx(), friends, "13900000000", "老王");
    CopyInto(fx.Ctx(), friends, "13800000001");  // shared with 客户
    const PickerLayout l = ShowSendLayout(frame);
    QVERIFY(l.screen && l.folders && l.cards);
    QListWidget* list = l.screen->NumberList();

    // The tree's menu names the folder.
    QTreeWidgetItem* item = l.folders->FolderTree()->FindFolder(clients);
    QVERIFY(item);
    std::unique_ptr<QMenu> menu(l.folders->MenuFor(item));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("添加整个[客户]目录名片"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("快速添加整个[客户]目录"));

    // Quick add, twice: the numbers once, one folder row standing for them.
    menu->actions()[1]->trigger();
    menu->actions()[1]->trigger();
    QCOMPARE(frame.PendingRecipients(),
             (std::vector<std::string>{"13800000000", "13800000001", "13800000002"}));
    QCOMPARE(RowTexts(*list), (std::vector<QString>{QStringLiteral("客户")}));
    QVERIFY(CMessageSendEx::IsFolderRow(list->item(0)));
    QCOMPARE(l.screen->CountLabel()->text(), QStringLiteral("数量[3]"));

    // A folder sharing a contact adds only its new number; its row follows.
    l.folders->QuickAddFolder(friends, QStringLiteral("朋友"));
    QCOMPARE(frame.PendingRecipients().size(), size_t(4));
    QCOMPARE(RowTexts(*list), (std::vector<QString>{QStringLiteral("客户"), QStringLiteral("朋友")}));

    // The rows survive a refill: the folder's numbers stay behind their folder rows.
    l.screen->RefreshRecipients();
    QCOMPARE(RowTexts(*list), (std::vector<QString>{QStringLiteral("客户"), QStringLiteral("朋友")}));

    // Folder rows are not deleted one by one.
    list->selectAll();
    l.screen->DeleteSelected();
    QCOMPARE(frame.PendingRecipients().size(), size_t(4));
    QCOMPARE(fx.Texts().back(), std::string("当存在直接添加整个目录的操作时，不能直接删除目录 需清空后再重新添加!"));

    // Clearing the list ends them; adding the folder with names lists each contact by name.
    fx.answers = {true};
    l.screen->ClearAll();
    QCOMPARE(list->count(), 0);
    l.folders->AddFolderCards(clients);
    l.folders->AddFolderCards(friends);
    QCOMPARE(RowTexts(*list), (std::vector<QString>{QStringLiteral("联系人1"), QStringLiteral("联系人2"),
                                                    QStringLiteral("联系人3"), QStringLiteral("老王")}));
    QCOMPARE(list->item(3)->data(Qt::UserRole).toString(), QStringLiteral("13900000000"));
    QCOMPARE(frame.PendingRecipients().size(), size_t(4));
    QCOMPARE(frame.StatusText(), QStringLiteral("从名片夹添加号码完成"));

    // The selected contacts of the contact view: only the one not chosen yet is added.
    const int more = NewFolder(fx.Ctx(), "新客户");
    NewContact(fx.Ctx(), more, "13700000000", "");
    CopyInto(fx.Ctx(), more, "13900000000");
    l.folders->FolderTree()->Reload();
    QVERIFY(l.folders->FolderTree()->SelectFolder(more));
    QCOMPARE(l.cards->Model()->rowCount(), 2);
    l.cards->Table()->selectAll();
    l.cards->AddSelected();
    QCOMPARE(frame.PendingRecipients().size(), size_t(5));
    QCOMPARE(list->count(), 5);
    QCOMPARE(list->item(4)->text(), QStringLiteral("13700000000"));  // no name: the number
}

}  // namespace dovl

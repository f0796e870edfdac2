/*
 * Exercises the conversation layout on an offline fixture. Talk groups and members are created
 * through TalkGroups, while incoming messages are inserted directly into the interaction table.
 * The tests follow how clicking a member, selecting a number or choosing the reply pop-up's item
 * marks that number's messages read. They also check that this updates both the unread branch of
 * the list and the navigation item's new marker. Other tests cover the part counter and the
 * offline refusal in the chat view, and the history dialog's confirmation through fx.answers. The
 * last covers the member picker's paging, duplicate handling and commit into a group.
 */
#include "TestConversation.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include "CNavigationBar.h"
#include "CNewReplyPopup.h"
#include "GuiFixture.h"
#include "conversation/CAddTalkMemDialog.h"
#include "conversation/CTalkListView.h"
#include "conversation/CTalkRecordDialog.h"
#include "conversation/CTalkView.h"
#include "conversation/TalkGroups.h"
#include "conversation/TalkPanes.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"

namespace dovl {
namespace {

// Every message gets the same timestamp; the type defaults to the received kind, and read is
// stored as 1 or 0.
void Message(AppContext& ctx, const std::string& number, const std::string& text, bool read,
             const std::string& type = "[接收信息]") {
    QVERIFY(ctx.db.Execute("INSERT INTO 短信互动表 (手机号码, 互动内容, 消息类型, 是否已读, 回复时间) VALUES (?, ?, ?, ?, ?)",
                           {number, text, type, read ? 1 : 0, SqlParam::DateText("2026-12-13 09:00:00")}));
}

// Counts the unread rows for a number; -1 means the query failed, which keeps it apart from a real
// 0.
int UnreadOf(AppContext& ctx, const std::string& number) {
    CADORecordset rs(ctx.db);
    int n = -1;
    if (rs.Open("SELECT COUNT(*) FROM 短信互动表 WHERE 手机号码 = ? AND 是否已读 = 0", {number}) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

// Collects the texts of an item's children; a null item gives an empty list, so a missing unread
// root compares as empty.
QStringList Children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

}  // namespace

void TestConversation::openingAMemberReadsItsMessages() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    InstallConversations(frame);
    TalkGroups groups(fx.Ctx(), fx.Ui());
    const int g = groups.NewGroup("客户");
    groups.AddMember(g, "13800138000");
    Message(fx.Ctx(), "13800138000", "你好", false);
    Message(fx.Ctx(), "13900139000", "在吗", false);
    // Marked before the layout is shown, so the navigation item carries the new suffix that the
    // checks below watch go away.
    frame.Navigation()->MarkNew(ViewKind::Talk);

    QVERIFY(frame.Navigation()->IsItemEnabled(ViewKind::Talk));
    frame.ShowTalkLayout();
    CTalkListView* list = ShownTalkList(frame);
    CTalkView* view = ShownTalkView(frame);
    QVERIFY(list && view);
    QCOMPARE(view->Caption()->text(), QStringLiteral("对话：请选择左边群组成员进行短信互动聊天"));
    QTreeWidgetItem* group = list->Tree()->topLevelItem(0);
    QCOMPARE(group->text(0), QStringLiteral("客户"));
    QCOMPARE(Children(group), QStringList{"13800138000"});
    // The unread branch lists every number with unread messages, group member or not, with its
    // count in parentheses.
    QCOMPARE(Children(list->UnreadRoot()), (QStringList{"13800138000 (1)", "13900139000 (1)"}));

    // A click on the member opens it: caption, history, unread mark gone from the list.
    list->Tree()->itemClicked(group->child(0), 0);
    // The view is looked up again after the click rather than reusing the pointer taken before it.
    view = ShownTalkView(frame);
    QCOMPARE(view->Caption()->text(), QStringLiteral("对话：发送到手机号码 [13800138000]"));
    QCOMPARE(view->HistoryModel()->rowCount(), 1);
    QVERIFY(view->HistoryModel()->index(0).data().toString().endsWith(QStringLiteral("[接收信息]\n你好")));
    QCOMPARE(UnreadOf(fx.Ctx(), "13800138000"), 0);
    QCOMPARE(Children(list->UnreadRoot()), QStringList{"13900139000 (1)"});
    // 13900139000 still has an unread message, so the navigation text keeps the new suffix.
    QVERIFY(frame.Navigation()->ItemText(ViewKind::Talk).endsWith(CNavigationBar::kNewSuffix));  // one still waits

    // Selecting the second number reads its message, which empties the unread branch and restores
    // the plain navigation text.
    list->SelectNumber(QStringLiteral("13900139000"));
    QCOMPARE(Children(list->UnreadRoot()), QStringList{});
    QCOMPARE(frame.Navigation()->ItemText(ViewKind::Talk), QStringLiteral("短信互动"));

    // A reply arriving for the open number shows at once, read.
    Message(fx.Ctx(), "13900139000", "还在吗", false);
    // Inserting a row and then updating views with the conversation hint plays the part of an
    // arriving reply; the open view appends it and marks it read at once.
    fx.Ui().UpdateViews(kHintConversation);
    QCOMPARE(view->HistoryModel()->rowCount(), 2);
    QCOMPARE(UnreadOf(fx.Ctx(), "13900139000"), 0);
}

void TestConversation::popupOpensTheSendersConversation() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    InstallConversations(frame);
    Message(fx.Ctx(), "13700137000", "收到", false);
    // The last argument is the sender's number; choosing the talk item must switch to the
    // conversation view opened on that number, mark its messages read and select it in the list.
    frame.NewReplyPopup()->SetContent(QStringLiteral("鸥讯通"), {QStringLiteral("岚拓提醒:收到回复短信1条")},
                                      {{CNewReplyPopup::kItemTalk, QStringLiteral("查看回复")}}, QStringLiteral("13700137000"));
    frame.NewReplyPopup()->ChooseItem(CNewReplyPopup::kItemTalk);
    QCOMPARE(frame.CurrentView(), ViewKind::Talk);
    CTalkView* view = ShownTalkView(frame);
    QVERIFY(view);
    QCOMPARE(QString::fromStdString(view->Talk().Number()), QStringLiteral("13700137000"));
    QCOMPARE(UnreadOf(fx.Ctx(), "13700137000"), 0);
    QCOMPARE(ShownTalkList(frame)->CurrentNumber(), QStringLiteral("13700137000"));
    // The navigation shows the conversation item as current, as if it had been clicked.
    QTreeWidgetItem* current = frame.Navigation()->Tree()->currentItem();
    QVERIFY(current);
    QVERIFY(current->text(0).startsWith(QStringLiteral("短信互动")));
}

void TestConversation::counterAndRefusalsKeepTheInput() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    InstallConversations(frame);
    // With no signature and 69 characters per part, the counter is easy to trace: 70 characters
    // need 2 parts.
    fx.Ctx().session.SignName = "";
    fx.Ctx().session.LongSMSLen = 69;
    frame.ShowTalkLayout();
    CTalkView* view = ShownTalkView(frame);
    view->OpenNumber(QStringLiteral("13800138000"));
    // An empty input counts 0 parts.
    QCOMPARE(view->PartsLabel()->text(), QStringLiteral("拆分条数[0]"));
    view->Input()->setPlainText(QString(70, QChar(u'好')));
    QCOMPARE(view->PartsLabel()->text(), QStringLiteral("拆分条数[2]"));

    // No login has happened, so the send is refused with one message and both the input and the
    // history are left untouched.
    view->SendButton()->click();  // offline
    QCOMPARE(fx.Texts(), std::vector<std::string>{"尚未在线登录，不能进行发送操作!"});
    QCOMPARE(view->Input()->toPlainText(), QString(70, QChar(u'好')));
    QCOMPARE(view->HistoryModel()->rowCount(), 0);
}

void TestConversation::historyDialogAsksBeforeDeleting() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    Message(fx.Ctx(), "13800138000", "一", true);
    Message(fx.Ctx(), "13800138000", "二", true, "[发送信息]");
    CTalkRecordDialog dialog(frame, QStringLiteral("13800138000"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("13800138000 的历史互动记录"));
    QCOMPARE(dialog.List()->rowCount(), 2);
    QCOMPARE(dialog.List()->horizontalHeaderItem(0)->text(), QStringLiteral("回复时间"));
    // Queues the answer to the next confirmation; false keeps both rows, and true deletes them all
    // and leaves the delete button disabled.
    fx.answers = {false};
    dialog.DeleteButton()->click();
    QCOMPARE(dialog.List()->rowCount(), 2);
    fx.answers = {true};
    dialog.DeleteButton()->click();
    QCOMPARE(dialog.List()->rowCount(), 0);
    QCOMPARE(UnreadOf(fx.Ctx(), "13800138000"), 0);
    QVERIFY(!dialog.DeleteButton()->isEnabled());
}

void TestConversation::memberPickerAddsChosenContacts() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    QVERIFY(ctx.db.Execute("INSERT INTO 目录表 (目录编号, 目录名称, 上级目录, 目录全名) VALUES (7, '客户', 0, '客户')"));
    // 502 contacts in folder 7, so the first load stops at 500 and LoadMore brings in the
    // remaining 2.
    for (int i = 0; i < 502; ++i)
        QVERIFY(ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (7, ?, ?)",
                               {"客户" + std::to_string(i), std::to_string(13800000000LL + i)}));
    TalkGroups groups(ctx, fx.Ui());
    const int g = groups.NewGroup("客户");
    // Already in the group before the picker opens, so committing it later must be refused as a
    // duplicate.
    groups.AddMember(g, "13800000001");  // already a member

    CAddTalkMemDialog dialog(frame, g);
    QVERIFY(dialog.Folders()->SelectFolder(7));
    QCOMPARE(dialog.Contacts()->count(), 500);
    dialog.LoadMore();
    QCOMPARE(dialog.Contacts()->count(), 502);

    // Remove with nothing chosen is refused with a message.
    dialog.RemoveButton()->click();
    QVERIFY(!fx.Texts().empty());
    QCOMPARE(fx.Texts().back(), std::string("请选择一项再删除!"));
    dialog.Contacts()->item(0)->setSelected(true);
    dialog.Contacts()->item(1)->setSelected(true);
    dialog.Contacts()->item(2)->setSelected(true);
    dialog.AddButton()->click();
    // Clicking Add twice with the same three contacts selected must still leave three chosen
    // numbers.
    dialog.AddButton()->click();  // each number once
    QCOMPARE(dialog.Chosen()->count(), 3);
    // Removes the third chosen number, leaving 13800000000 and 13800000001.
    dialog.Chosen()->item(2)->setSelected(true);
    dialog.RemoveButton()->click();
    QCOMPARE(dialog.Chosen()->count(), 2);

    // Commit returns 1: of the two left, 13800000001 is refused as a duplicate and 13800000000 is
    // added, so the group has two members with the new one second.
    QCOMPARE(dialog.Commit(), 1);
    QVERIFY(!fx.Texts().empty());
    QCOMPARE(fx.Texts().back(), std::string("13800000001 已添加，不能添加重复的号码!"));
    std::vector<TalkGroup> tree;
    QVERIFY(groups.Fill(tree));
    QCOMPARE(tree[0].members.size(), size_t(2));
    QCOMPARE(tree[0].members[1].number, std::string("13800000000"));

    // Select all covers every loaded contact, all 502 after LoadMore.
    dialog.SelectAllButton()->click();
    QCOMPARE(dialog.Contacts()->selectedItems().size(), 502);
}

}  // namespace dovl

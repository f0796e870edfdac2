#include "TestAddressBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "CNavigationBar.h"
#include "GuiFixture.h"
#include "addressbook/CAddCardDialog.h"
#include "addressbook/CAddFolder.h"
#include "addressbook/CCusAddCol.h"
#include "addressbook/CCusColDialog.h"
#include "addressbook/CMgrCardView.h"
#include "send/CMessageSendEx.h"
#include "send/CdovlView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"
#include "widgets/ContactTableModel.h"

namespace dovl {

namespace {

int NewFolder(AppContext& ctx, const std::string& name, int parent = 0) {
    ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES (?, ?, ?)", {name, parent, name});
    CADORecordset rs(ctx.db);
    int id = 0;
    if (rs.Open("SELECT MAX(目录编号) FROM 目录表") && !rs.IsEOF()) rs.GetFieldValue(0, id);
    return id;
}

// `count` contacts 13800000000, 13800000001, ... in one transaction.
void NewContacts(AppContext& ctx, int folder, int count, long long first = 13800000000LL, const char* status = nullptr) {
    DbTransaction tx(ctx.db);
    for (int i = 0; i < count; ++i)
        ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别, 状态) VALUES (?, ?, ?, '未知', ?)",
                       {folder, "联系人" + std::to_string(i + 1), std::to_string(first + i),
                        status ? SqlParam(std::string(status)) : SqlParam()});
    tx.Commit();
}

int CountOf(AppContext& ctx, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(ctx.db);
    int n = -1;
    if (rs.Open(sql, params) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

std::string TextOf(AppContext& ctx, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(ctx.db);
    std::string v;
    if (rs.Open(sql, params) && !rs.IsEOF()) rs.GetFieldValue(0, v);
    return v;
}

// Saves a picture of a window when DOVL_SHOT_DIR names a folder (to look at the layout).
void SaveShot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("DOVL_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + "/" + name));
}

void FillContactDialog(CAddCardDialog& d, const QString& name, const QString& number) {
    d.NameEdit()->setText(name);
    d.NumberEdit()->setText(number);
}

}  // namespace

void TestAddressBook::largeFolderPagesIn() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int big = NewFolder(fx.Ctx(), "大客户");
    const int colleagues = NewFolder(fx.Ctx(), "同事");
    NewContacts(fx.Ctx(), big, 1200);
    fx.Ctx().db.Execute("INSERT INTO 用户复制表 (组别, 手机号码) VALUES (?, '13800000007')", {colleagues});
    frame.SetViewFactory(ViewKind::Contacts, [&frame](QWidget* p) { return new CMgrCardView(frame, p); });
    frame.resize(1100, 720);
    frame.show();
    QVERIFY(frame.Navigation()->ChooseItem(ViewKind::Contacts));
    auto* view = qobject_cast<CMgrCardView*>(frame.WorkingView());
    QVERIFY(view);

    // The first root is chosen on opening: 500 rows, the folder's total in the counter.
    QCOMPARE(view->FolderTree()->CurrentFolder(), big);
    QCOMPARE(view->Model()->rowCount(), 500);
    QCOMPARE(view->CounterLabel()->text(), QStringLiteral("名片数：1200"));
    QVERIFY(view->NextButton()->isEnabled());
    QCOMPARE(view->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("序号"));
    QTest::qWait(0);
    SaveShot(frame, "contacts-layout.png");

    // Scrolling to the end of the list fetches 500 more, numbered on from 501; the next
    // scroll to the end brings the last 200.
    view->ContactTable()->scrollToBottom();
    QScrollBar* bar = view->ContactTable()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QCOMPARE(view->Model()->rowCount(), 1000);
    QVERIFY(view->NextButton()->isEnabled());
    QCoreApplication::processEvents();  // the view lays out the new rows: the bar grows
    bar->setValue(bar->maximum());
    QCOMPARE(view->Model()->rowCount(), 1200);
    QCOMPARE(view->Model()->data(view->Model()->index(500, 0)).toInt(), 501);
    QCOMPARE(view->Model()->Number(1199), std::string("13800001199"));
    QCOMPARE(view->CounterLabel()->text(), QStringLiteral("名片数：1200"));
    QVERIFY(!view->Model()->canFetchMore({}));
    QVERIFY(!view->NextButton()->isEnabled());

    // Choosing the folder again starts over with 500; "下一个" appends the rest.
    view->FolderTree()->SelectFolder(big);
    QCOMPARE(view->Model()->rowCount(), 500);
    QTest::mouseClick(view->NextButton(), Qt::LeftButton);
    QCOMPARE(view->Model()->rowCount(), 1200);

    // A quick search lists its hits over the whole address book, with the hits' count.
    view->SearchColumnCombo()->setCurrentText(QStringLiteral("姓名"));
    view->SearchEdit()->setText(QStringLiteral("联系人11"));
    QTest::keyClick(view->SearchEdit(), Qt::Key_Return);
    QVERIFY(view->Model()->IsSearchResult());
    QCOMPARE(view->Model()->rowCount(), 111);  // 联系人11, 联系人110..119, 联系人1100..1199
    QCOMPARE(view->CounterLabel()->text(), QStringLiteral("名片数：111"));
    QCOMPARE(view->Model()->data(view->Model()->index(0, 1), Qt::ToolTipRole).toString(),
             QStringLiteral("名片所属目录[大客户]"));
    QVERIFY(!view->Model()->canFetchMore({}));

    // An 11-digit number selects the folder that owns it and lists that contact alone; the
    // folders holding it are offered when there are several.
    view->FolderTree()->SelectFolder(colleagues);
    view->SearchColumnCombo()->setCurrentText(QStringLiteral("手机号码"));
    view->SearchEdit()->setText(QStringLiteral("13800000007"));
    QTest::keyClick(view->SearchEdit(), Qt::Key_Return);
    QCOMPARE(view->FolderTree()->CurrentFolder(), big);
    QCOMPARE(view->Model()->rowCount(), 1);
    QCOMPARE(view->Model()->Number(0), std::string("13800000007"));
    QCOMPARE(view->CounterLabel()->text(), QStringLiteral("名片数：1"));
    QVERIFY(view->Model()->IsSearchResult());
}

void TestAddressBook::folderAndContactDialogs() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    CMgrCardView view(frame);
    QString folderName;
    QString nextNumber;
    view.SetDialogRunner([&](QDialog& d) {
        if (auto* f = qobject_cast<CAddFolder*>(&d)) {
            f->NameEdit()->setText(folderName);
            return int(QDialog::Accepted);
        }
        if (auto* c = qobject_cast<CAddCardDialog*>(&d)) {
            FillContactDialog(*c, QStringLiteral("张三"), nextNumber);
            c->OnOK();
            return c->result();
        }
        return int(QDialog::Rejected);
    });

    // An empty tree has no parent for a child folder.
    view.Command(QStringLiteral("新建子目录"))->trigger();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请先添加根目录!"});
    QCOMPARE(view.FolderTree()->FolderCount(), 0);

    folderName = QStringLiteral("客户");
    view.Command(QStringLiteral("新建根目录"))->trigger();
    QCOMPARE(view.FolderTree()->FolderCount(), 1);
    QTreeWidgetItem* root = view.FolderTree()->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("客户"));
    // The same root name again is refused.
    view.Command(QStringLiteral("新建根目录"))->trigger();
    QCOMPARE(fx.Texts().back(), std::string("已存在同名根目录!"));
    QCOMPARE(view.FolderTree()->FolderCount(), 1);

    // A child of the selected folder becomes the current folder, shown bold.
    view.FolderTree()->setCurrentItem(root);
    folderName = QStringLiteral("北京");
    view.Command(QStringLiteral("新建子目录"))->trigger();
    QCOMPARE(view.FolderTree()->FolderCount(), 2);
    QCOMPARE(view.FolderTree()->CurrentFolderName(), QStringLiteral("北京"));
    QVERIFY(view.FolderTree()->currentItem()->font(0).bold());
    root = view.FolderTree()->topLevelItem(0);  // the tree was read again
    QVERIFY(!root->font(0).bold());
    const int beijing = view.FolderTree()->CurrentFolder();

    // A contact added through the dialog shows in the list and the counter.
    nextNumber = QStringLiteral("13912345678");
    view.Command(QStringLiteral("添加名片"))->trigger();
    QCOMPARE(view.Model()->rowCount(), 1);
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("名片数：1"));
    QCOMPARE(view.Model()->Number(0), std::string("13912345678"));
    QCOMPARE(CountOf(fx.Ctx(), "SELECT COUNT(*) FROM 用户表 WHERE 手机号码 = '13912345678' AND 组别 = ?", {beijing}), 1);

    // Modify opens on the selected contact with its values.
    bool sawModify = false;
    view.SetDialogRunner([&](QDialog& d) {
        auto* c = qobject_cast<CAddCardDialog*>(&d);
        if (!c) return int(QDialog::Rejected);
        sawModify = c->windowTitle() == QStringLiteral("修改名片") && c->NameEdit()->text() == QStringLiteral("张三") &&
                    c->NumberEdit()->text() == QStringLiteral("13912345678");
        c->NameEdit()->setText(QStringLiteral("张三丰"));
        c->OnOK();
        return c->result();
    });
    fx.shown.clear();
    view.Command(QStringLiteral("修改名片"))->trigger();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择要修改的名片!"});
    view.ContactTable()->selectRow(0);
    view.Command(QStringLiteral("修改名片"))->trigger();
    QVERIFY(sawModify);
    QCOMPARE(TextOf(fx.Ctx(), "SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13912345678'"), std::string("张三丰"));

    // Rename, then deleting a folder with children is refused and the last folder is kept.
    view.SetDialogRunner([&](QDialog& d) {
        auto* f = qobject_cast<CAddFolder*>(&d);
        if (!f) return int(QDialog::Rejected);
        if (f->windowTitle() != QStringLiteral("修改目录") || f->Name() != QStringLiteral("北京")) return int(QDialog::Rejected);
        f->NameEdit()->setText(QStringLiteral("上海"));
        return int(QDialog::Accepted);
    });
    view.Command(QStringLiteral("修改当前目录"))->trigger();
    QCOMPARE(view.FolderTree()->CurrentFolderName(), QStringLiteral("上海"));
    fx.shown.clear();
    view.FolderTree()->setCurrentItem(view.FolderTree()->topLevelItem(0));
    view.Command(QStringLiteral("删除当前目录"))->trigger();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"不能删除客户 目录！(含有子目录)"});
    // Deleting the child after the question takes its contact along and empties the list.
    view.FolderTree()->SelectFolder(beijing);
    fx.answers = {true};
    view.Command(QStringLiteral("删除当前目录"))->trigger();
    QCOMPARE(view.FolderTree()->FolderCount(), 1);
    QCOMPARE(CountOf(fx.Ctx(), "SELECT COUNT(*) FROM 用户表"), 0);
    QCOMPARE(view.Model()->rowCount(), 0);
}

void TestAddressBook::contactDialogRefusals_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QStringLiteral("  ") << QStringLiteral("李四") << QStringLiteral("手机号码不能为空，请重新输入!");
    QTest::newRow("format") << QStringLiteral("2391234567") << QStringLiteral("李四")
                            << QStringLiteral("手机号码格式不正确(手机为11位1开头)，请重新输入!");
    QTest::newRow("duplicate") << QStringLiteral("13800000000") << QStringLiteral("李四")
                               << QStringLiteral("手机号码已存在，请重新输入!");
    QTest::newRow("apostrophe") << QStringLiteral("13911112222") << QStringLiteral("O'Neil")
                                << QStringLiteral("录入内容不能包含[']符号!");
}

void TestAddressBook::contactDialogRefusals() {
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, message);
    GuiFixture fx;
    const int folder = NewFolder(fx.Ctx(), "客户");
    NewContacts(fx.Ctx(), folder, 1);
    CAddCardDialog dialog(fx.Ctx(), fx.Ui(), CAddCardDialog::kAdd, folder, {});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新增名片"));
    FillContactDialog(dialog, name, number);
    dialog.OnOK();
    // The refusal is the core's text; the dialog stays open with the input as it was.
    QCOMPARE(fx.Texts(), std::vector<std::string>{message.toStdString()});
    QCOMPARE(fx.shown.front().caption, std::string("提示"));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.NumberEdit()->text(), number);
    QCOMPARE(CountOf(fx.Ctx(), "SELECT COUNT(*) FROM 用户表"), 1);
}

void TestAddressBook::customColumnDialogs() {
    GuiFixture fx;
    const int folder = NewFolder(fx.Ctx(), "客户");
    CCusColDialog manager(fx.Ctx(), fx.Ui());
    QCOMPARE(manager.windowTitle(), QStringLiteral("自定义列"));
    QTableWidget* table = manager.Table();
    const int systemRows = table->rowCount();
    QVERIFY(systemRows > 0);
    auto rowOf = [table](const QString& name) {
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->item(r, CCusColDialog::kNameColumn)->text() == name) return r;
        return -1;
    };

    // Add a custom column through the editor.
    manager.SetEditorRunner([](QDialog& d) {
        auto* e = qobject_cast<CCusAddCol*>(&d);
        // The editor opens for a new column with the default width.
        if (!e || e->windowTitle() != QStringLiteral("增加自定义列") || e->WidthBox()->value() != 100)
            return int(QDialog::Rejected);
        e->NameEdit()->setText(QStringLiteral("部门"));
        e->WidthBox()->setValue(120);
        e->OnOK();
        return e->result();
    });
    manager.OnAdd();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"列添加成功!"});
    const int dept = rowOf(QStringLiteral("部门"));
    QVERIFY(dept >= 0);
    QCOMPARE(table->rowCount(), systemRows + 1);
    QCOMPARE(table->item(dept, CCusColDialog::kTypeColumn)->text(), QStringLiteral("自定义"));
    QCOMPARE(table->item(dept, CCusColDialog::kWidthColumn)->text(), QStringLiteral("120"));

    // A system column: its name is read-only in the editor, and it cannot be deleted.
    const int nameRow = rowOf(QStringLiteral("姓名"));
    QVERIFY(nameRow >= 0);
    QCOMPARE(table->item(nameRow, CCusColDialog::kTypeColumn)->text(), QStringLiteral("系统默认"));
    bool readOnly = false;
    manager.SetEditorRunner([&](QDialog& d) {
        auto* e = qobject_cast<CCusAddCol*>(&d);
        readOnly = e && e->windowTitle() == QStringLiteral("修改系统默认列") && e->NameEdit()->isReadOnly();
        return int(QDialog::Rejected);
    });
    table->selectRow(nameRow);
    manager.OnModify();
    QVERIFY(readOnly);
    fx.shown.clear();
    manager.OnDelete();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"只能删除自定义列!"});

    // 姓名 cannot be hidden: the box goes back; another column's box stays and OK saves it.
    table->item(nameRow, CCusColDialog::kHiddenColumn)->setCheckState(Qt::Checked);
    QCOMPARE(fx.Texts().back(), std::string("姓名不能设置为隐藏!"));
    QCOMPARE(table->item(nameRow, CCusColDialog::kHiddenColumn)->checkState(), Qt::Unchecked);
    table->item(dept, CCusColDialog::kHiddenColumn)->setCheckState(Qt::Checked);
    SaveShot(manager, "column-manager.png");
    manager.OnOK();
    QCOMPARE(manager.result(), int(QDialog::Accepted));
    QCOMPARE(CountOf(fx.Ctx(), "SELECT COUNT(*) FROM 名片列自定义 WHERE vwName = '部门' AND isHide <> 0"), 1);

    // The contact dialog offers the custom column in "自定义信息" and stores its value.
    CAddCardDialog dialog(fx.Ctx(), fx.Ui(), CAddCardDialog::kAdd, folder, {});
    QCOMPARE(dialog.CustomGrid()->rowCount(), 1);
    QCOMPARE(dialog.CustomGrid()->item(0, 0)->text(), QStringLiteral("部门"));
    FillContactDialog(dialog, QStringLiteral("王五"), QStringLiteral("13700001111"));
    dialog.CustomGrid()->item(0, 1)->setText(QStringLiteral("销售部"));
    SaveShot(dialog, "contact-dialog.png");
    dialog.OnOK();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(TextOf(fx.Ctx(), "SELECT 部门 FROM 用户表 WHERE 手机号码 = '13700001111'"), std::string("销售部"));
}

void TestAddressBook::sendHandsNumbersToSendScreen() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* p) { return new CdovlView(frame, p); });
    frame.SetViewFactory(ViewKind::Contacts, [&frame](QWidget* p) { return new CMgrCardView(frame, p); });
    const int folder = NewFolder(fx.Ctx(), "客户");
    NewContacts(fx.Ctx(), folder, 2, 13800000010LL);
    NewContacts(fx.Ctx(), folder, 1, 13800000005LL, "退订");
    const int big = NewFolder(fx.Ctx(), "大客户");
    NewContacts(fx.Ctx(), big, 600, 13600000000LL);
    frame.PendingRecipients() = {"13900000000", "13800000011"};
    frame.show();

    frame.ShowContactsLayout();
    auto* view = qobject_cast<CMgrCardView*>(frame.WorkingView());
    QVERIFY(view);
    QCOMPARE(view->Model()->rowCount(), 3);
    // Every row selected: the unsubscribed contact stays behind, numbers are listed once.
    view->ContactTable()->selectAll();
    QVERIFY(!view->WholeFolderSelected());
    view->Command(QStringLiteral("短信发送"))->trigger();
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
    QCOMPARE(frame.PendingRecipients(), (std::vector<std::string>{"13800000010", "13800000011", "13900000000"}));
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    QVERIFY(tabs);
    QCOMPARE(tabs->SendScreen()->NumberList()->count(), 3);

    // Ctrl+A in a folder of 600 selects the whole folder, beyond the 500 rows loaded.
    frame.PendingRecipients().clear();
    frame.ShowContactsLayout();
    view = qobject_cast<CMgrCardView*>(frame.WorkingView());
    QVERIFY(view);
    QVERIFY(view->FolderTree()->SelectFolder(big));
    QCOMPARE(view->Model()->rowCount(), 500);
    QTest::keyClick(view->ContactTable(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY(view->WholeFolderSelected());
    // A new selection by the person ends it.
    view->ContactTable()->selectRow(3);
    QVERIFY(!view->WholeFolderSelected());
    QTest::keyClick(view->ContactTable(), Qt::Key_A, Qt::ControlModifier);
    view->Command(QStringLiteral("短信发送"))->trigger();
    QCOMPARE(frame.PendingRecipients().size(), size_t(600));
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
}

}  // namespace dovl

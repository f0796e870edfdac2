/*
 * Tests the failed-number records and the records services around them. CRecordView's tab list
 * depends on session.RsGroupid. CWhiteCiew filters, pages, copies, deletes, exports and clears
 * rows of 失败号码表. RecordServices installs the frame hooks and enables the history command, and the
 * white-list upload commands stop at the login check when offline. EnsureFailedNumberTable is
 * called before any insert into that table.
 */
#include "TestFailedNumbers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "CommandIds.h"
#include "GuiFixture.h"
#include "addressbook/CMgrCardView.h"
#include "records/CRecordView.h"
#include "records/CWiteTypePort.h"
#include "records/CWhiteCiew.h"
#include "records/RecordServices.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl {
namespace {

// QVERIFY in this void helper returns only from the helper, so a failed insert does not stop the
// calling test by itself. Every row has the same 接收时间.
void Failed(AppContext& ctx, const std::string& number, int count, const std::string& status) {
    QVERIFY(ctx.db.Execute("INSERT INTO 失败号码表 (手机号码, 接收时间, 数量, 状态) VALUES (?, '2026-03-01 10:00:00', ?, ?)",
                           {number, count, status}));
}

// Returns -1 when the query fails or yields no row, so that case differs from a real count of 0.
int CountRows(AppContext& ctx, const std::string& sql) {
    CADORecordset rs(ctx.db);
    int n = -1;
    if (rs.Open(sql) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

QStringList TabTitles(const QTabWidget& tabs) {
    QStringList out;
    for (int i = 0; i < tabs.count(); ++i) out << tabs.tabText(i);
    return out;
}

}  // namespace

void TestFailedNumbers::tabOnlyForAccountsWithWhiteListGroup() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    QVERIFY(EnsureFailedNumberTable(fx.Ctx().db));
    {
        // Scoped so this first view is destroyed before the second one is built with the changed
        // group.
        CRecordView records(frame);
        QCOMPARE(TabTitles(records), (QStringList{"发送记录", "接收记录", "定时记录", "记录查询"}));
        QVERIFY(!records.FailedNumbers());
    }
    // Group 3 adds the 异常记录 tab before 记录查询 and creates the failed-number page.
    fx.Ctx().session.RsGroupid = 3;
    CRecordView records(frame);
    QCOMPARE(TabTitles(records), (QStringList{"发送记录", "接收记录", "定时记录", "异常记录", "记录查询"}));
    QVERIFY(records.FailedNumbers());
    // The check's hint reloads the page.
    Failed(fx.Ctx(), "13800000001", 2, "非白名单号码");
    // The hint reloads the page. 记录 counts rows and 条数 sums 数量: one row with 数量 2 gives "记录：1
    // 条数：2".
    records.OnUpdate(kHintFailedNumbers);
    QCOMPARE(records.FailedNumbers()->Model()->rowCount(), 1);
    QCOMPARE(records.FailedNumbers()->CounterLabel()->text(), QStringLiteral("记录：1 条数：2"));
}

void TestFailedNumbers::pageFiltersPagesDeletesCopiesAndClears() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    QVERIFY(EnsureFailedNumberTable(ctx.db));
    {
        DbTransaction tx(ctx.db);
        // The 620 inserts run in one transaction, with numbers 13910000000 to 13910000619 and 数量 1
        // each.
        for (int i = 0; i < 620; ++i) Failed(ctx, "139" + std::to_string(10000000 + i), 1, "非白名单号码");
        QVERIFY(tx.Commit());
    }
    Failed(ctx, "13800000002", 3, "已生成过白名单文件");
    Failed(ctx, "13800000003", 4, "非白名单号码");

    CWhiteCiew view(frame);
    QVERIFY(view.NotWhiteListedButton()->isChecked());
    QVERIFY(view.Button(QStringLiteral("上传白名单"))->isEnabled());
    // The default filter shows 非白名单号码 only: 620 rows of 1 plus 13800000003 with 4 give 621 rows
    // and 624 条. The row with 已生成过白名单文件 is left out.
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录：621 条数：624"));
    // The first page holds 500 rows. LoadMore fetches the other 121, and a further call returns
    // false.
    QCOMPARE(view.Model()->rowCount(), 500);
    QCOMPARE(view.Model()->index(0, 2).data().toString(), QStringLiteral("13800000003"));  // newest first
    QVERIFY(view.LoadMore());
    QCOMPARE(view.Model()->rowCount(), 621);
    QVERIFY(!view.LoadMore());

    view.AllButton()->click();
    QCOMPARE(view.Filter(), FailedFilter::All);
    // The all filter adds 13800000002 with 3, giving 622 rows and 627.
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录：622 条数：627"));

    // Select the two newest rows: the one waiting for an upload file stays.
    view.Table()->clearSelection();
    // Rows 0 and 1 are the two newest, 13800000003 and 13800000002; the copy lists them one per
    // line with a trailing newline.
    view.Table()->selectionModel()->select(view.Model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.Table()->selectionModel()->select(view.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.Command(QStringLiteral("复制选中列号码"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("13800000003\n13800000002\n"));
    // The single true answers the delete confirmation.
    fx.answers = {true};
    view.Button(QStringLiteral("删除记录"))->click();
    // Only the 已生成过白名单文件 row is deleted. The 非白名单号码 row stays, and the counter returns to 621 /
    // 624.
    QCOMPARE(CountRows(ctx, "SELECT COUNT(*) FROM 失败号码表 WHERE 手机号码 = '13800000002'"), 0);
    QCOMPARE(CountRows(ctx, "SELECT COUNT(*) FROM 失败号码表 WHERE 手机号码 = '13800000003'"), 1);
    QCOMPARE(view.Model()->index(0, 2).data().toString(), QStringLiteral("13800000003"));
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录：621 条数：624"));

    // Nothing selected: the page says so.
    view.Table()->clearSelection();
    view.Command(QStringLiteral("复制选中列号码"))->trigger();
    QCOMPARE(fx.Texts().back(), std::string("请选择要复制手机号码的记录!"));

    // Export goes through the chooser.
    const QString path = QString::fromStdString(fx.Dir()) + "异常.xlsx";
    // The export asks this chooser for its path instead of a dialog.
    view.SetExportPathChooser([&](const QString&) { return path; });
    view.Button(QStringLiteral("导出记录"))->click();
    QCOMPARE(fx.Texts().back(), "导出查询短信记录到[" + path.toStdString() + "]完成！");
    QVERIFY(QFileInfo::exists(path));

    // A declined confirmation leaves all 621 rows.
    fx.answers = {false};
    view.Button(QStringLiteral("清除所有"))->click();
    QCOMPARE(CountRows(ctx, "SELECT COUNT(*) FROM 失败号码表"), 621);
    fx.answers = {true};
    view.Button(QStringLiteral("清除所有"))->click();
    QCOMPARE(view.Model()->rowCount(), 0);
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录：0 条数：0"));
}

void TestFailedNumbers::archivingHookAndHistoryCommand() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    QVERIFY(!frame.IsCommandEnabled(kCmdHistory));
    // Building RecordServices is what enables kCmdHistory and installs both hooks.
    auto* services = new RecordServices(frame);
    QVERIFY(frame.IsCommandEnabled(kCmdHistory));
    QVERIFY(frame.Hooks().historyArchiving && frame.Hooks().abnormalCheck);

    // Backup before clearing with 7 kept days: the record dated 2000-01-01 is older. Archiving
    // removes it and writes one file into HisSaveFolder under fx.Dir().
    ctx.options.BackupBeforeClear = 1;
    ctx.options.KeepDays = 7;
    ctx.session.UserName = "admin";
    QVERIFY(ctx.db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) "
                           "VALUES ('旧', '2000-01-01 08:00:00', 0, '普通发送', 1, 0)"));
    frame.Hooks().historyArchiving();
    QCOMPARE(CountRows(ctx, "SELECT COUNT(*) FROM 发送记录表"), 0);
    const QString folder = QString::fromStdString(fx.Dir()) + "HisSaveFolder/";
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

    // Offline the abnormal-number check asks nothing and keeps its timer.
    const int period = frame.TimerPeriod(CMainFrame::kTimerAbnormal);
    frame.Hooks().abnormalCheck();
    QCOMPARE(frame.TimerPeriod(CMainFrame::kTimerAbnormal), period);
    QVERIFY(!services->Reminder());

    QString title, shownFolder;
    // Returning an empty path ends the history command after the chooser gets its title and
    // folder.
    services->chooseHistoryFile = [&](const QString& t, const QString& f) {
        title = t;
        shownFolder = f;
        return QString();
    };
    frame.ExecuteCommand(kCmdHistory);
    QCOMPARE(title, QStringLiteral("查看历史备份记录"));
    QCOMPARE(shownFolder, folder);
}

}  // namespace dovl

namespace dovl {

// Checks the white-list upload source dialog and the upload commands of CWhiteCiew and the address
// book, which all stop at the login check while offline.
void TestFailedNumbers::whiteListUploadCommands() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    QVERIFY(EnsureFailedNumberTable(ctx.db));
    Failed(ctx, "13800000001", 1, "非白名单号码");

    // The source dialog: the first choice unless another is checked.
    {
        // The dialog's choice follows the checked radio button, with the not-white-listed source
        // as default.
        CWiteTypePort dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("生成白名单上传文件"));
        QCOMPARE(dialog.Choice(), WhiteListSource::Kind::FailedNotWhiteListed);
        dialog.AllButton()->setChecked(true);
        QCOMPARE(dialog.Choice(), WhiteListSource::Kind::FailedAll);
        dialog.FileMadeButton()->setChecked(true);
        QCOMPARE(dialog.Choice(), WhiteListSource::Kind::FailedFileMade);
    }

    CWhiteCiew view(frame);
    int asked = 0;
    std::optional<WhiteListSource::Kind> choice;
    // An empty optional acts as a cancelled source dialog.
    view.SetUploadTypeChooser([&] {
        ++asked;
        return choice;
    });
    const std::size_t shown = fx.Texts().size();
    view.Button(QStringLiteral("上传白名单"))->click();  // cancelled
    QCOMPARE(asked, 1);
    // A cancel still sets the status text but shows no message.
    QCOMPARE(frame.StatusText(), QStringLiteral("操作完成....."));
    QCOMPARE(fx.Texts().size(), shown);
    choice = WhiteListSource::Kind::FailedAll;
    // Offline, the upload stops at "请先登录！" and the failed row keeps its 非白名单号码 status.
    ctx.session.Online = false;
    view.Button(QStringLiteral("上传白名单"))->click();
    QCOMPARE(fx.Texts().back(), std::string("请先登录！"));
    QCOMPARE(CountRows(ctx, "SELECT COUNT(*) FROM 失败号码表 WHERE 状态 = '非白名单号码'"), 1);

    // The address book's three commands are live and ask for a login first.
    CMgrCardView book(frame);
    // Each of the three address-book commands must be enabled and add exactly one message, the
    // login request.
    for (const QString& text : {QStringLiteral("上传选中目录至白名单"), QStringLiteral("上传最新号码至白名单"),
                                QStringLiteral("上传白名单")}) {
        QAction* command = book.Command(text);
        QVERIFY2(command && command->isEnabled(), qPrintable(text));
        const std::size_t before = fx.Texts().size();
        command->trigger();
        QCOMPARE(fx.Texts().size(), before + 1);
        QCOMPARE(fx.Texts().back(), std::string("请先登录！"));
    }
}

}  // namespace dovl

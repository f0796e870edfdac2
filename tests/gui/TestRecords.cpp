/*
 * Exercises the record pages: scheduled send batches, the reply list, the record query and the
 * advanced contact search. The helpers insert rows straight into the send-record, reply and folder
 * tables; Batch and NewFolder return the new row's key by reading the largest one. Each test
 * builds its data first, then creates the view, and reads results through the table's model and
 * the messages through fx.Texts(). Confirmations, export paths and dialogs are answered by
 * fx.answers, an export path chooser and a dialog runner.
 */
#include "TestRecords.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "GuiFixture.h"
#include "addressbook/CMgrCardView.h"
#include "records/CFindRecordView.h"
#include "records/CIdleView.h"
#include "records/CReSendRecordView.h"
#include "records/CSearchHisDlg.h"
#include "send/CdovlView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"
#include "widgets/ContactTableModel.h"

namespace dovl {
namespace {

// Every batch is stored with mode 2, 5 successes and 0 failures. The returned ID is the largest in
// the table, or 0 if the query yields nothing.
int Batch(AppContext& ctx, const std::string& status, const std::string& time, const std::string& text) {
    ctx.db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES (?, ?, 2, ?, 5, 0)",
                   {text, SqlParam::DateText(time), status});
    CADORecordset rs(ctx.db);
    int id = 0;
    if (rs.Open("SELECT MAX(ID) FROM 发送记录表") && !rs.IsEOF()) rs.GetFieldValue(0, id);
    return id;
}

void Reply(AppContext& ctx, const std::string& number, const std::string& text, const std::string& time) {
    ctx.db.Execute("INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES (?, ?, ?)", {number, text, SqlParam::DateText(time)});
}

// Reads through the view's model, so rows come in that model's order, which follows a sort applied
// to the view.
QString Cell(QTableView* t, int row, int column) { return t->model()->index(row, column).data().toString(); }

QStringList Column(QTableView* t, int column) {
    QStringList out;
    for (int r = 0; r < t->model()->rowCount(); ++r) out << Cell(t, r, column);
    return out;
}

// Creates a root folder (parent 0) whose full name equals its name.
int NewFolder(AppContext& ctx, const std::string& name) {
    ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES (?, 0, ?)", {name, name});
    CADORecordset rs(ctx.db);
    int id = 0;
    if (rs.Open("SELECT MAX(目录编号) FROM 目录表") && !rs.IsEOF()) rs.GetFieldValue(0, id);
    return id;
}

}  // namespace

void TestRecords::scheduledListDeletesAndKeepsItsSort() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    Batch(fx.Ctx(), "已执行", "2026-02-01 09:00:00", "一");
    Batch(fx.Ctx(), "已提交", "2026-02-02 09:00:00", "二");
    Batch(fx.Ctx(), "已取消", "2026-02-03 09:00:00", "三");
    CIdleView view(frame);
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录条数:3"));
    // Every batch stores 5 successes, yet only the 已执行 row shows them.
    QCOMPARE(Column(view.Table(), 3), (QStringList{"5", "0", "0"}));  // 已发送 only once executed

    // Sorted by time, newest first; a refresh keeps that order.
    view.Table()->sortByColumn(1, Qt::DescendingOrder);
    QCOMPARE(Column(view.Table(), 5), (QStringList{"三", "二", "一"}));
    Batch(fx.Ctx(), "已执行", "2026-02-04 09:00:00", "四");
    // The new batch 四 is newest and comes first after the refresh, so the descending time sort
    // survived.
    view.OnUpdate(kHintSweep);
    QCOMPARE(Column(view.Table(), 5), (QStringList{"四", "三", "二", "一"}));

    // Every selected row is deleted except the one still submitted.
    view.Table()->selectAll();
    // One yes for the delete question.
    fx.answers = {true};
    view.Command(QStringLiteral("删除记录"))->trigger();
    QCOMPARE(fx.Texts().back(), std::string("已提交到服务器尚未执行的记录不能被删除!"));
    // 一, 三 and 四 are gone; 二, the 已提交 batch, stays.
    QCOMPARE(Column(view.Table(), 5), (QStringList{"二"}));
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录条数:1"));
    // Without the detail dialog wired in, "查看明细" is not offered.
    QVERIFY(!view.Command(QStringLiteral("查看明细"))->isEnabled());
}

void TestRecords::replyPageHandsSendersToSendScreen() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* p) { return new CdovlView(frame, p); });
    fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, '张三', '13800000001')");
    Reply(fx.Ctx(), "13800000001", "收到", "2026-03-01 10:00:00");
    Reply(fx.Ctx(), "13900000002", "好", "2026-03-01 11:00:00");
    CReSendRecordView view(frame);
    // The name is looked up by number in the contact table; the unknown sender's name is empty.
    QCOMPARE(Column(view.Table(), 1), (QStringList{"张三", ""}));
    Reply(fx.Ctx(), "13800000001", "再见", "2026-03-01 12:00:00");
    // The refresh picks up the third reply.
    view.OnUpdate(kHintConversation);
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("记录条数:3"));

    // The export goes where the chooser says.
    const QString file = QString::fromStdString(fx.Dir()) + QStringLiteral("回复.xlsx");
    QString suggested;
    // The chooser receives the suggested file name and returns the path to write.
    view.SetExportPathChooser([&](const QString& name) {
        suggested = name;
        return file;
    });
    view.Command(QStringLiteral("导出记录"))->trigger();
    QCOMPARE(suggested, QStringLiteral("回复记录.xlsx"));
    QCOMPARE(fx.Texts().back(), "导出回复记录到[" + file.toStdString() + "]完成！");
    QVERIFY(QFileInfo(file).size() > 0);

    view.Table()->selectAll();
    view.Command(QStringLiteral("短信回复"))->trigger();
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
    // Three rows are selected but 13800000001 is handed over once.
    QCOMPARE(frame.PendingRecipients(), (std::vector<std::string>{"13800000001", "13900000002"}));
}

void TestRecords::recordQueryTakesWholeDays() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    Reply(fx.Ctx(), "13800000001", "前一天", "2026-02-28 23:59:59");
    Reply(fx.Ctx(), "13800000002", "当天", "2026-03-01 23:59:59");
    CFindRecordView view(frame);
    // Only three record types are offered while no white-list setting exists.
    QCOMPARE(view.TypeCombo()->count(), 3);  // no white-list setting: no 异常记录
    view.TypeCombo()->setCurrentText(QStringLiteral("接收记录"));
    QVERIFY(!view.StatusCombo()->isEnabled());
    // Choosing 接收记录 disables the status filter and leaves four columns.
    QCOMPARE(view.Model()->columnCount(), 4);
    view.StartEdit()->setDate(QDate(2026, 3, 1));
    view.EndEdit()->setDate(QDate(2026, 3, 1));
    view.QueryButton()->click();
    // With start and end both on 1 March, 23:59:59 that day is included and the reply from 28
    // February is not.
    QCOMPARE(Column(view.Table(), 3), (QStringList{"当天"}));

    view.EndEdit()->setDate(QDate(2026, 2, 27));
    view.QueryButton()->click();
    // 27 February is before the start, so the query is refused.
    QCOMPARE(fx.Texts().back(), std::string("结束时间不能早于开始时间!"));
    view.EndEdit()->setDate(QDate(2026, 3, 1));
    view.NameEdit()->setText(QStringLiteral("O'"));
    view.QueryButton()->click();
    QCOMPARE(fx.Texts().back(), std::string("查询内容不能包含[']符号!"));
    // The refused query leaves the previous single row in place.
    QCOMPARE(view.Model()->rowCount(), 1);
    // After a change of type the list is empty: nothing to export.
    view.TypeCombo()->setCurrentText(QStringLiteral("发送记录"));
    // Changing the type empties the list, so export has nothing to write.
    view.ExportButton()->click();
    QCOMPARE(fx.Texts().back(), std::string("没有可导出的查询记录!"));
}

void TestRecords::advancedSearchWithinCurrentFolder() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    const int a = NewFolder(fx.Ctx(), "甲");
    const int b = NewFolder(fx.Ctx(), "乙");
    fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, '王五', '13800000001')", {a});
    fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, '赵六', '13900000002')", {a});
    fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (?, '王七', '13900000003')", {b});
    CMgrCardView view(frame);
    QVERIFY(view.FolderTree()->SelectFolder(a));
    int runs = 0;
    // First run: nothing is filled in and 所有目录 is refused, so the runner fills the same dialog
    // (name 王, number 139, match any) and clicks 当前目录.
    view.SetDialogRunner([&](QDialog& d) {
        auto* dlg = qobject_cast<CSearchHisDlg*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        ++runs;
        if (runs == 1) {  // nothing filled in: refused, the dialog stays
            dlg->AllFoldersButton()->click();
            if (dlg->result() == QDialog::Accepted) return int(QDialog::Accepted);
        }
        dlg->NameEdit()->setText(QStringLiteral("王"));
        dlg->NumberEdit()->setText(QStringLiteral("139"));
        dlg->MatchAnyButton()->setChecked(true);
        dlg->CurrentFolderButton()->click();
        return dlg->result();
    });
    // The button is found by its text among the view's push buttons.
    QPushButton* advanced = nullptr;
    for (QPushButton* p : view.findChildren<QPushButton*>())
        if (p->text() == QStringLiteral("高级")) advanced = p;
    QVERIFY(advanced && advanced->isEnabled());
    advanced->click();
    QCOMPARE(fx.Texts().back(), std::string("请先选择一个查询条件再搜索!"));
    // The model is marked as holding a search result rather than a folder listing.
    QVERIFY(view.Model()->IsSearchResult());
    // "王 OR 139" within 甲: 王七 of 乙 stays out.
    QCOMPARE(view.Model()->rowCount(), 2);
    // 王五 matches the name and 赵六 the number; 王七 is in 乙.
    QCOMPARE(view.CounterLabel()->text(), QStringLiteral("名片数：2"));
}

}  // namespace dovl

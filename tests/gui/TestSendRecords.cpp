/*
 * Exercises the records tab view, its send-record page and the send detail dialog, on batches
 * inserted directly into the send-record table. NewBatch writes one batch, using the kind as its
 * status and "内容" plus the kind as its content, and returns the new row id that the page's
 * selection is compared against. Today stamps a batch with today's date, so the batch lands in the
 * last bar of the 30-day chart. sendRecordPage reaches the page through the navigation bar and
 * then checks export, sorting, bar colours, the chart, the kind boxes, a refresh and deletion in
 * order. Each step relies on the selection and the filters left by the steps before it.
 * detailDialog adds two detail rows to one batch and works through the dialog's filters, an
 * offline resend, a deletion and the cancel mode.
 */
#include "TestSendRecords.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "CNavigationBar.h"
#include "GuiFixture.h"
#include "records/CFindRecordView.h"
#include "records/CIdleView.h"
#include "records/CReSendRecordView.h"
#include "records/CRecordView.h"
#include "records/CSendDetailDialog.h"
#include "records/CSendRecordView.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

long NewBatch(AppContext& ctx, const std::string& kind, int mode, const std::string& time, long sent, long failed) {
    ctx.db.Execute("INSERT INTO 发送记录表 (发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计) VALUES (?, ?, ?, ?, ?, ?)",
                   {std::string("内容") + kind, SqlParam::DateText(time), mode, kind, sent, failed});
    // The id is read right after the insert, so it belongs to this batch.
    return static_cast<long>(ctx.db.LastInsertId());
}

// Month, day and hour are not zero-padded: hour 9 on 2026-06-01 gives "2026-6-1 9:00:00".
std::string Today(int hour) {
    const QDate d = QDate::currentDate();
    return QStringLiteral("%1-%2-%3 %4:00:00").arg(d.year()).arg(d.month()).arg(d.day()).arg(hour).toStdString();
}

}  // namespace

void TestSendRecords::sendRecordPage() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    const long green = NewBatch(ctx, "普通发送", 0, Today(9), 10, 0);
    const long red = NewBatch(ctx, "生日短信", 0, Today(8), 4, 4);
    // This future batch with mode 2 stays off this page, which is why the counter below reads 2
    // and not 3.
    NewBatch(ctx, "已提交", 2, "2030-01-01 10:00:00", 5, 0);  // scheduled: another page

    // The navigation item is live; a send marks it and opening it clears the mark.
    frame.SetViewFactory(ViewKind::Records, [&frame](QWidget* parent) { return new CRecordView(frame, parent); });
    // MarkNew appends kNewSuffix to the item; choosing the item builds the view through the
    // factory above and removes the suffix.
    frame.Navigation()->MarkNew(ViewKind::Records);
    QVERIFY(frame.Navigation()->ItemText(ViewKind::Records).endsWith(CNavigationBar::kNewSuffix));
    QVERIFY(frame.Navigation()->ChooseItem(ViewKind::Records));
    QCOMPARE(frame.Navigation()->ItemText(ViewKind::Records), QStringLiteral("短信记录"));
    auto* records = qobject_cast<CRecordView*>(frame.WorkingView());
    QVERIFY(records);
    QCOMPARE(records->count(), 4);
    QCOMPARE(records->tabText(0), QStringLiteral("发送记录"));
    // The four pages in their order, each its own screen.
    const QStringList names{QStringLiteral("发送记录"), QStringLiteral("接收记录"), QStringLiteral("定时记录"),
                            QStringLiteral("记录查询")};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(records->tabText(i), names[i]);
        QVERIFY(records->isTabEnabled(i));
    }
    QCOMPARE(records->widget(1), static_cast<QWidget*>(records->Replies()));
    QCOMPARE(records->widget(2), static_cast<QWidget*>(records->Scheduled()));
    QCOMPARE(records->widget(3), static_cast<QWidget*>(records->Query()));

    CSendRecordView* page = records->SendRecords();
    // The list needs a size and must be shown, so that visualRect and grab below have real
    // geometry.
    page->resize(900, 600);
    page->show();
    QCOMPARE(page->Counter()->text(), QStringLiteral("记录条数:2"));
    // The red batch was inserted last but carries the earlier hour (8 against 9), so the selection
    // does not follow the send time.
    QCOMPARE(page->SelectedBatch(), red);  // the newest batch
    QVERIFY(page->ExportButton()->isEnabled());
    const QString file = QString::fromStdString(fx.Dir()) + QStringLiteral("发送记录.xlsx");
    QVERIFY(page->ExportTo(file));
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(fx.Texts().back(), "导出发送记录到[" + file.toStdString() + "]完成！");

    // Sorting by "已发送" puts 4 before 10, then 10 before 4.
    page->List()->sortByColumn(SendRecordModel::ColSent, Qt::AscendingOrder);
    QCOMPARE(page->List()->model()->index(0, SendRecordModel::ColSent).data().toString(), QStringLiteral("4"));
    page->List()->sortByColumn(SendRecordModel::ColSent, Qt::DescendingOrder);
    QCOMPARE(page->List()->model()->index(0, SendRecordModel::ColSent).data().toString(), QStringLiteral("10"));

    // The bar: all delivered is green, all failed is red.
    page->List()->clearSelection();
    QCoreApplication::processEvents();
    const QImage shot = page->List()->viewport()->grab().toImage();
    auto barColour = [&](int row) {
        const QRect cell = page->List()->visualRect(page->List()->model()->index(row, SendRecordModel::ColBar));
        // visualRect is in logical pixels, so the centre is scaled to image pixels; at a ratio of
        // 2, (50, 10) becomes (100, 20).
        return shot.pixelColor(cell.center() * shot.devicePixelRatio());
    };
    // After the descending sort, row 0 is the batch with 10 sent.
    QCOMPARE(barColour(0), QColor(76, 175, 80));   // 10 sent, none failed
    QCOMPARE(barColour(1), QColor(229, 57, 53));   // 4 sent, 4 failed

    // The chart: 30 days, today's bars hold both batches.
    QCOMPARE(page->Days().size(), std::size_t(30));
    // Today's bar adds both of today's batches: 10 + 4 = 14 sent and 0 + 4 = 4 failed. The 2030
    // batch is not counted.
    QCOMPARE(page->Days().back().sent, 14L);
    QCOMPARE(page->Days().back().failed, 4L);
    auto* series = qobject_cast<QBarSeries*>(page->Chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->barSets().size(), 2);
    // Index 29 is the last of the 30 days, which is today.
    QCOMPARE(series->barSets()[0]->count(), 30);
    QCOMPARE(series->barSets()[0]->at(29), 14.0);

    // No kind ticked: the list empties and the counter keeps its text.
    for (int i = 0; i < 3; ++i) page->KindBox(i)->setChecked(false);
    QCOMPARE(page->List()->model()->rowCount(), 0);
    QCOMPARE(page->Counter()->text(), QStringLiteral("记录条数:1"));  // as with the last box ticked
    page->KindBox(0)->setChecked(true);
    QCOMPARE(page->List()->model()->rowCount(), 1);
    QCOMPARE(page->List()->model()->index(0, SendRecordModel::ColKind).data().toString(), QStringLiteral("普通发送"));

    // A finished send (hint 123) lists the new batch and selects it.
    page->KindBox(2)->setChecked(true);
    const long fresh = NewBatch(ctx, "普通发送", 0, Today(10), 1, 0);
    // Sending the records hint makes the page reload from the table and select the new batch.
    fx.Ui().UpdateViews(kHintSendRecords);
    QCOMPARE(page->Counter()->text(), QStringLiteral("记录条数:3"));
    QCOMPARE(page->SelectedBatch(), fresh);

    // Delete asks and removes the batch with its details.
    fx.answers = {true};
    page->SelectBatch(green);
    page->DeleteRecords();
    QCOMPARE(page->Counter()->text(), QStringLiteral("记录条数:2"));
    // SelectBatch returns false once the batch is no longer listed.
    QVERIFY(!page->SelectBatch(green));
}

void TestSendRecords::detailDialog() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    const long batch = NewBatch(ctx, "普通发送", 0, Today(9), 4, 3);
    // One recipient is fully sent; the other failed all 3 of its parts.
    for (auto [number, parts, failed, status] :
         {std::tuple{"13800000001", 1, 0, "已发送"}, std::tuple{"13800000002", 3, 3, "发送失败"}})
        ctx.db.Execute("INSERT INTO 发送记录明细表 (发送组ID, 接收号码, 发送内容, 发送时间, 发送模式, 拆分条数, 失败条数, 发送状态) "
                       "VALUES (?, ?, '您好：', Now(), 0, ?, ?, ?)",
                       {batch, number, parts, failed, status});
    BatchInfo info;
    QVERIFY(LoadBatchInfo(ctx.db, batch, info));
    CSendDetailDialog dialog(frame, info, CSendDetailDialog::Mode::Resend);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("发送记录明细列表"));
    QCOMPARE(dialog.Counter()->text(), QStringLiteral("号码个数[2]"));
    QVERIFY(dialog.ActionButton()->isEnabled());  // one recipient failed in all its parts
    // The text column shows the detail's own content followed by the batch content.
    QCOMPARE(dialog.List()->item(0, CSendDetailDialog::ColText)->text(), QStringLiteral("您好：内容普通发送"));

    // Unticking box 2 hides the failed row, and the action button is disabled because no failed
    // recipient remains.
    dialog.FilterBox(2)->setChecked(false);  // "失败记录"
    QCOMPARE(dialog.Counter()->text(), QStringLiteral("号码个数[1]"));
    QVERIFY(!dialog.ActionButton()->isEnabled());
    dialog.FilterBox(2)->setChecked(true);

    // Re-sending offline: nothing is sent and the person is told why.
    ctx.session.Online = false;
    dialog.List()->selectRow(0);
    fx.answers = {true};
    dialog.ResendOrCancel();
    QCOMPARE(fx.Texts().back(), std::string("尚未连接到短信服务器"));
    QCOMPARE(dialog.ResentParts(), 0L);

    fx.answers = {true};
    dialog.List()->selectRow(1);
    dialog.DeleteDetails();
    QCOMPARE(dialog.Counter()->text(), QStringLiteral("号码个数[1]"));

    // The same batch opened in Cancel mode gets the scheduled-record title and keeps its action
    // button enabled.
    CSendDetailDialog scheduled(frame, info, CSendDetailDialog::Mode::Cancel);
    QCOMPARE(scheduled.windowTitle(), QStringLiteral("定时记录明细列表"));
    QVERIFY(scheduled.ActionButton()->isEnabled());
}

}  // namespace dovl

/*
 * Checks the export paths reached from the window, with the file dialog replaced through
 * SetExportFileChooser so each test decides the chosen path or a cancel by returning an empty
 * string. The address-book test triggers the view's export commands and reads the written CSV
 * back. The model test checks the exact bytes ExportModelToFile writes, plus its cancel and
 * failure paths. The progress test runs RunExportWithProgress and presses the dialog's cancel from
 * inside the work. Shown messages are read back through fx.Texts().
 */
#include "TestExportFile.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QtTest>

#include "GuiFixture.h"
#include "addressbook/CMgrCardView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"
#include "widgets/ExportFile.h"

namespace dovl {

namespace {

// Returns an empty array when the file cannot be opened, so a missing export makes the later
// contains() checks fail instead of stopping the test.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Runs after every slot; clearing the chooser drops lambdas that capture locals of the test that
// just ended.
void TestExportFile::cleanup() { SetExportFileChooser({}); }

void TestExportFile::addressBookExports() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    AppContext& ctx = fx.Ctx();
    ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES ('客户', 0, '客户')");
    ctx.db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES ('空', 0, '空')");
    CADORecordset rs(ctx.db);
    // The ids come back in ascending order: the first becomes the customers folder and the second
    // the empty one.
    QVERIFY(rs.Open("SELECT 目录编号 FROM 目录表 ORDER BY 目录编号"));
    int customers = 0, empty = 0;
    rs.GetFieldValue(0, customers);
    rs.MoveNext();
    rs.GetFieldValue(0, empty);
    // Only the customers folder gets a contact, so exporting the other folder hits the
    // empty-folder refusal.
    ctx.db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码, 性别) VALUES (?, '张三', '13800000001', '男')", {customers});
    CMgrCardView view(frame);

    QString offered;
    int asked = 0;
    QString answer;
    // While `answer` is empty the chooser acts as a cancelled dialog; it also counts calls and
    // keeps the suggested name for checking.
    SetExportFileChooser([&](QWidget*, const QString& suggested) {
        ++asked;
        offered = suggested;
        return answer;
    });
    const auto boxes = [&] { return fx.Texts().size(); };

    // An empty folder is refused before the dialog; a cancelled dialog ends without a message.
    view.FolderTree()->SelectFolder(empty);
    view.Command(QStringLiteral("导出选中目录名片"))->trigger();
    // The chooser was never called, so the empty-folder check runs before any dialog.
    QCOMPARE(asked, 0);
    QCOMPARE(fx.Texts().back(), std::string("没有可导出的名片资料!"));
    view.FolderTree()->SelectFolder(customers);
    const std::size_t before = boxes();
    view.Command(QStringLiteral("导出选中目录名片"))->trigger();
    QCOMPARE(asked, 1);
    QCOMPARE(offered, QStringLiteral("名片资料_客户"));
    // The cancelled export added no message box.
    QCOMPARE(boxes(), before);

    // fx.Dir() is joined to the file name directly, so it must end with a separator.
    answer = QString::fromStdString(fx.Dir()) + "客户.csv";
    view.Command(QStringLiteral("导出选中目录名片"))->trigger();
    QCOMPARE(fx.Texts().back(), "从[客户]导出名片资料到[" + answer.toStdString() + "]完成！");
    // The row is number, name, an empty field that the insert left unset, then sex.
    QVERIFY(FileBytes(answer).contains("13800000001,张三,,男"));

    answer = QString::fromStdString(fx.Dir()) + "全部.csv";
    view.Command(QStringLiteral("导出所有目录名片"))->trigger();
    QCOMPARE(fx.Texts().back(), "导出所有名片资料到[" + answer.toStdString() + "]完成！");
    // Exporting every folder puts the folder name in front of each row.
    QVERIFY(FileBytes(answer).contains("客户,13800000001,张三,,男"));
}

void TestExportFile::modelExportNewestFirst() {
    GuiFixture fx;
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("发送时间"), QStringLiteral("内容")});
    // Rows are appended oldest first, so the expected file proves the export reverses them.
    model.appendRow({new QStandardItem("2024-01-01"), new QStandardItem("旧")});
    model.appendRow({new QStandardItem("2024-01-02"), new QStandardItem("新, \"引号\"")});
    const QString path = QString::fromStdString(fx.Dir()) + "records.csv";
    SetExportFileChooser([&](QWidget*, const QString&) { return path; });
    QCOMPARE(ExportModelToFile(nullptr, fx.Ui(), model, QStringLiteral("发送记录")), path);
    // The expected bytes are a UTF-8 BOM, then the header and rows, each ending in CRLF. The field
    // holding a comma and quotes is wrapped in quotes, and its inner quotes are doubled.
    QCOMPARE(FileBytes(path), QByteArray("\xEF\xBB\xBF") +
                                  QStringLiteral("发送时间,内容\r\n2024-01-02,\"新, \"\"引号\"\"\"\r\n2024-01-01,旧\r\n").toUtf8());

    // Cancelled dialog: nothing written, nothing said.
    SetExportFileChooser([](QWidget*, const QString&) { return QString(); });
    const std::size_t shown = fx.Texts().size();
    QVERIFY(ExportModelToFile(nullptr, fx.Ui(), model, QStringLiteral("发送记录")).isEmpty());
    QCOMPARE(fx.Texts().size(), shown);

    // A folder that cannot take the file: the reason is shown.
    SetExportFileChooser([&](QWidget*, const QString&) { return QString::fromStdString(fx.Dir()) + "none/x.xlsx"; });
    QVERIFY(ExportModelToFile(nullptr, fx.Ui(), model, QStringLiteral("发送记录")).isEmpty());
    QVERIFY(QString::fromStdString(fx.Texts().back()).startsWith(QStringLiteral("导出失败：")));
}

void TestExportFile::progressDialogCancels() {
    QWidget parent;
    int calls = 0;
    bool sawDialog = false;
    // With a delay of 0 the dialog appears at once. The work calls progress before each of 10
    // steps and cancels after the step i == 3. So progress at i == 4 returns false, giving calls
    // 0..4 = 5.
    const bool ok = RunExportWithProgress(&parent, QStringLiteral("正在导出数据....."),
                                          [&](const ExportProgress& progress) {
                                              for (int i = 0; i < 10; ++i) {
                                                  ++calls;
                                                  if (!progress(i, 10)) return false;
                                                  // The person presses "取消" while rows are written.
                                                  auto* dialog = parent.findChild<QProgressDialog*>();
                                                  if (dialog) {
                                                      sawDialog = dialog->isVisible();
                                                      if (i == 3) dialog->cancel();
                                                  }
                                              }
                                              return true;
                                          },
                                          0);
    QVERIFY(!ok);
    QVERIFY(sawDialog);
    QCOMPARE(calls, 5);
    // Once the run returns, no progress dialog is left under the parent.
    QVERIFY(!parent.findChild<QProgressDialog*>());

    // Quick work never shows the dialog.
    QVERIFY(RunExportWithProgress(&parent, QStringLiteral("x"), [&](const ExportProgress& progress) {
        const bool going = progress(1, 1);
        return going && !parent.findChild<QProgressDialog*>();
    }, 60000));
}

}  // namespace dovl

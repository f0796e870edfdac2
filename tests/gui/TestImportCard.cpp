/*
 * Tests the contact import dialog end to end. It writes a workbook with libxlsxwriter and opens
 * CImportCardDialog from the address-book view. The dialog's file chooser, exec runner and
 * progress hook are replaced so the test drives sheet choice, column mapping and preview. It then
 * checks the rows stored in 用户表 and the workbook of refused numbers read back through
 * ReadWorkbookSheet.
 */
#include "TestImportCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <xlsxwriter.h>

#include "CNavigationBar.h"
#include "GuiFixture.h"
#include "addressbook/CImportCardDialog.h"
#include "addressbook/CMgrCardView.h"
#include "store/CADORecordset.h"
#include "widgets/CFolderTree.h"
#include "widgets/ContactTableModel.h"
#include "workbook/WorkbookReader.h"

namespace dovl {

namespace {

std::string TextOf(AppContext& ctx, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(ctx.db);
    std::string v = "<none>";
    if (rs.Open(sql, params) && !rs.IsEOF()) rs.GetFieldValue(0, v);
    return v;
}

// Two sheets; the first with a repeated header, a float number, a date and a refused row.
void WriteContactsWorkbook(const std::string& path) {
    // Sheet 说明 stays empty. Sheet 名片 has 姓名 in columns 0 and 3. Row 1 stores the phone as a float
    // and a formatted date. Row 2 has the text 明年 as its birthday. Row 3 has the short number
    // 1234.
    lxw_workbook* wb = workbook_new(path.c_str());
    workbook_add_worksheet(wb, "说明");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "名片");
    lxw_format* date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* headers[] = {"姓名", "手机号码", "生日", "姓名"};
    for (int c = 0; c < 4; ++c) worksheet_write_string(ws, 0, c, headers[c], nullptr);
    worksheet_write_string(ws, 1, 0, "张三", nullptr);
    worksheet_write_number(ws, 1, 1, 13800138000.0, nullptr);
    lxw_datetime birthday = {1990, 5, 3, 0, 0, 0};
    worksheet_write_datetime(ws, 1, 2, &birthday, date);
    worksheet_write_string(ws, 2, 0, "李四", nullptr);
    worksheet_write_string(ws, 2, 1, "13900139000", nullptr);
    worksheet_write_string(ws, 2, 2, "明年", nullptr);
    worksheet_write_string(ws, 3, 0, "坏号", nullptr);
    worksheet_write_string(ws, 3, 1, "1234", nullptr);
    workbook_close(wb);
}

}  // namespace

void TestImportCard::importFromAddressBook() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    // The factory lets navigation build the real contact view instead of a placeholder.
    frame.SetViewFactory(ViewKind::Contacts, [&frame](QWidget* p) { return new CMgrCardView(frame, p); });
    frame.show();
    QVERIFY(frame.Navigation()->ChooseItem(ViewKind::Contacts));
    auto* view = qobject_cast<CMgrCardView*>(frame.WorkingView());
    QVERIFY(view);

    // Without a folder there is nowhere to import to.
    view->ImportContacts();
    QCOMPARE(fx.Texts().back(), std::string("请选择需要导入名片的目录!"));

    fx.Ctx().db.Execute("INSERT INTO 目录表 (目录名称, 上级目录, 目录全名) VALUES ('客户', 0, '客户')");
    const std::string folder = TextOf(fx.Ctx(), "SELECT 目录编号 FROM 目录表");
    // An existing contact with 13900139000 under 旧名, for the replace option to overwrite.
    fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 手机号码, 姓名) VALUES (?, '13900139000', '旧名')", {std::stoi(folder)});
    // The hint reloads the view so the folder tree holds the new folder before SelectFolder.
    view->OnUpdate(kHintAddressBook);
    QVERIFY(view->FolderTree()->SelectFolder(std::stoi(folder)));

    const std::string book = fx.Dir() + "contacts.xlsx";
    const std::string refused = fx.Dir() + "refused.xls";
    WriteContactsWorkbook(book);
    // The setup runs on each dialog; its chooser returns the refused path when saving and the
    // workbook when opening.
    view->SetImportSetup([&](CImportCardDialog& d) {
        d.SetFileChooser([&](bool save) { return QString::fromStdString(save ? refused : book); });
    });

    int runs = 0;
    // Replaces exec and rejects dialogs other than the import dialog. The checks run in an
    // immediately called lambda because QCOMPARE returns on failure; that way the runner still
    // returns a result.
    view->SetDialogRunner([&](QDialog& dialog) {
        auto* d = qobject_cast<CImportCardDialog*>(&dialog);
        if (!d) return int(QDialog::Rejected);
        ++runs;
        if (QTest::currentTestFailed()) return int(QDialog::Rejected);
        [&] {
            QCOMPARE(d->windowTitle(), QStringLiteral("客户 ：导入名片"));
            d->Browse();
            QCOMPARE(d->FileEdit()->text(), QString::fromStdString(book));
            QCOMPARE(d->SheetCombo()->count(), 2);
            // The first sheet holds no data: no preview rows, no mapping.
            QCOMPARE(d->PreviewCaption()->text(), QStringLiteral("部分数据预览:(合计数据0条)"));
            // setCurrentIndex does not emit activated, so the test emits it to load the sheet.
            d->SheetCombo()->setCurrentIndex(1);
            emit d->SheetCombo()->activated(1);
            // Three data rows below the header.
            QCOMPARE(d->PreviewCaption()->text(), QStringLiteral("部分数据预览:(合计数据3条)"));
            // Columns chosen by header; a repeated header is told apart by its column.
            QCOMPARE(d->MappingCombo("手机号码")->currentText(), QStringLiteral("手机号码"));
            // A repeated header is labelled with its column, so the first 姓名 reads 姓名(第1列).
            QCOMPARE(d->MappingCombo("姓名")->currentText(), QStringLiteral("姓名(第1列)"));
            QCOMPARE(d->MappingCombo("称呼")->currentText(), QString());
            QCOMPARE(d->MappingTree()->topLevelItem(0)->text(0), QStringLiteral("系统默认"));
            QCOMPARE(d->MappingTree()->topLevelItem(1)->text(0), QStringLiteral("自定义"));
            QAbstractItemModel* preview = d->PreviewTable()->model();
            // The float 13800138000.0 is previewed as integer text.
            QCOMPARE(preview->index(0, 0).data().toString(), QStringLiteral("13800138000"));
            // The date shows unpadded as 1990-5-3, while the non-date 明年 shows NULL.
            QCOMPARE(preview->index(0, 4).data().toString(), QStringLiteral("1990-5-3"));
            QCOMPARE(preview->index(1, 4).data().toString(), QStringLiteral("NULL"));
            // Mapping 姓名 to the other column changes the preview.
            d->MappingCombo("姓名")->setCurrentIndex(4);
            QCOMPARE(preview->index(0, 1).data().toString(), QString());
            d->MappingCombo("姓名")->setCurrentIndex(1);
            QCOMPARE(preview->index(0, 1).data().toString(), QStringLiteral("张三"));
            // The 手机号码 column is required.
            d->MappingCombo("手机号码")->setCurrentIndex(0);
            d->OnOK();
            QCOMPARE(fx.Texts().back(), std::string("手机号码字段不能为空!"));
            d->MappingCombo("手机号码")->setCurrentIndex(2);

            // A cancel in the progress window imports nothing and keeps the dialog open.
            d->SetProgressHook([](QProgressDialog& p, int) { p.cancel(); });
            d->OnOK();
            QCOMPARE(fx.Texts().back(), std::string("导入已取消，未导入任何名片!"));
            QCOMPARE(d->result(), int(QDialog::Rejected));
            QCOMPARE(TextOf(fx.Ctx(), "SELECT COUNT(*) FROM 用户表"), std::string("1"));

            d->SetProgressHook({});
            // With replace checked, the two true answers confirm the result question and the offer
            // to export the refused numbers.
            d->ReplaceCheck()->setChecked(true);
            fx.answers = {true, true};
            d->OnOK();
        }();
        return d->result();
    });
    view->ImportContacts();
    QCOMPARE(runs, 1);

    // One new contact, 13800138000. Two refused: 1234 and the duplicate 13900139000, which is
    // still counted even though replacing it updated the stored name.
    QCOMPARE(fx.Texts(QtUiPort::Kind::Question),
             (std::vector<std::string>{"导入成功名片数[1],错误或重复号码数[2]", "是否需要导出错误或重复的号码？"}));
    QCOMPARE(fx.Texts().back(), "导出错误或重复号码到[" + refused + "]完成！");
    QCOMPARE(TextOf(fx.Ctx(), "SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13800138000'"), std::string("张三"));
    // The stored birthday is zero-padded, unlike the preview.
    QCOMPARE(TextOf(fx.Ctx(), "SELECT 生日 FROM 用户表 WHERE 手机号码 = '13800138000'").substr(0, 10), std::string("1990-05-03"));
    // Replaced: the existing contact takes the sheet's name and a NULL birthday.
    QCOMPARE(TextOf(fx.Ctx(), "SELECT 姓名 FROM 用户表 WHERE 手机号码 = '13900139000'"), std::string("李四"));
    // Only the replaced contact has a NULL birthday; 张三 keeps his date.
    QCOMPARE(TextOf(fx.Ctx(), "SELECT COUNT(*) FROM 用户表 WHERE 生日 IS NULL"), std::string("1"));

    // The refused numbers, last row first, under "手机号码" in sheet "错误或重复号码".
    std::vector<std::string> sheets;
    std::string error;
    QVERIFY2(ListWorkbookSheets(refused, sheets, error), error.c_str());
    QCOMPARE(sheets, std::vector<std::string>{"错误或重复号码"});
    SheetTable table;
    QVERIFY(ReadWorkbookSheet(refused, 0, table, error));
    // A header row plus the two numbers, last sheet row first.
    QCOMPARE(int(table.rows.size()), 3);
    QCOMPARE(table.rows[0][0].text, std::string("手机号码"));
    QCOMPARE(table.rows[1][0].text, std::string("1234"));
    QCOMPARE(table.rows[2][0].text, std::string("13900139000"));
    // The list shows the folder's contacts again.
    QCOMPARE(view->Model()->rowCount(), 2);
}

}  // namespace dovl

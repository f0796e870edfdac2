/*
 * Drives the phrase page and its pickers through GuiFixture, which records each shown message in
 * fx.shown (read back as fx.Texts()) and answers questions from fx.answers. The first test
 * installs the send and phrase view factories, adds a root folder and phrases through a scripted
 * dialog runner, imports a workbook written on the spot, deletes with a confirmation, then carries
 * a phrase to the send screen and replaces it from the picker. The second test checks that the
 * phrase picker and the template dialog refuse to act without a selected row. fx.shown is cleared
 * before each step whose messages are compared.
 */
#include "TestPhrases.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>

#include "GuiFixture.h"
#include "addressbook/CAddFolder.h"
#include "productivity/CAddMessageDialog.h"
#include "productivity/CInsertMessageDialog.h"
#include "productivity/CMessageView.h"
#include "productivity/CPhrasePanes.h"
#include "productivity/CSMSTmpte.h"
#include "send/CMessageSendEx.h"
#include "send/CdovlView.h"
#include "store/CADORecordset.h"
#include "workbook/WorkbookWriter.h"

namespace dovl {
namespace {

// Gives -1 when the query fails to open or returns no row, otherwise the first column of the first
// row.
int CountOf(AppContext& ctx, const std::string& sql) {
    CADORecordset rs(ctx.db);
    int n = -1;
    if (rs.Open(sql) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

// Column 1 holds the phrase text; column 0 holds the row's number, counted from 1.
QStringList ListTexts(const CPhrasePanes& panes) {
    QStringList out;
    for (int r = 0; r < panes.List()->rowCount(); ++r) out << panes.List()->item(r, 1)->text();
    return out;
}

// Clearing first keeps a selection left from an earlier step from staying alongside the new row.
void SelectRow(CPhrasePanes& panes, int row) {
    panes.List()->clearSelection();
    panes.List()->selectRow(row);
}

}  // namespace

void TestPhrases::phrasePageAndSendScreen() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
    frame.SetViewFactory(ViewKind::Phrases, [&frame](QWidget* parent) { return new CMessageView(frame, parent); });
    frame.ShowPhrasesLayout();
    auto* view = qobject_cast<CMessageView*>(frame.WorkingView());
    QVERIFY(view);
    CPhrasePanes& panes = *view->Panes();

    // Without a folder nothing can be added; a root folder comes through the name dialog.
    QTest::mouseClick(view->Button(QStringLiteral("添加用语")), Qt::LeftButton);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择需要添加的目录!"});
    QStringList phraseTexts;
    // The runner stands in for running each dialog: the folder dialog gets a name and is accepted,
    // the phrase dialog tries phraseTexts in order, and any other dialog is rejected. phraseTexts
    // is captured by reference, so assigning it later changes what the runner enters.
    view->SetDialogRunner([&](QDialog& d) {
        if (auto* f = qobject_cast<CAddFolder*>(&d)) {
            f->NameEdit()->setText(QStringLiteral("问候"));
            return int(QDialog::Accepted);
        }
        if (auto* m = qobject_cast<CAddMessageDialog*>(&d)) {
            // Each text in turn until the editor takes one; a refused text keeps it open.
            for (const QString& t : phraseTexts) {
                m->TextEdit()->setPlainText(t);
                m->OnOK();
                // OnOK is called directly, so result() is what tells whether the editor took the
                // text.
                if (m->result() == QDialog::Accepted) return int(QDialog::Accepted);
            }
        }
        // Reached when phraseTexts is empty or every text was refused.
        return int(QDialog::Rejected);
    });
    view->Command(QStringLiteral("添加根目录"))->trigger();
    QCOMPARE(panes.Tree()->topLevelItemCount(), 1);
    QCOMPARE(panes.CurrentFolderName(), QStringLiteral("问候"));

    fx.shown.clear();
    // "It's me" is refused for its apostrophe, so the runner goes on to the second text, and
    // exactly one row results.
    phraseTexts = {QStringLiteral("It's me"), QStringLiteral("新年快乐，万事如意")};
    QTest::mouseClick(view->Button(QStringLiteral("添加用语")), Qt::LeftButton);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"短语内容不能包含[']符号!"});
    QCOMPARE(ListTexts(panes), QStringList{QStringLiteral("新年快乐，万事如意")});
    QCOMPARE(panes.List()->item(0, 0)->text(), QStringLiteral("1"));

    // Import: the first sheet after its header, blank rows left out, an apostrophe kept.
    const QString book = QString::fromStdString(fx.Dir()) + QStringLiteral("/phrases.xlsx");
    {
        std::string error;
        auto w = WorkbookWriter::Create(book.toStdString(), WorkbookFormat::Xlsx, error);
        QVERIFY(w);
        QVERIFY(w->AddSheet("短语", error));
        // The header row "内容" is skipped and the "" and "  " rows are blank, so only two phrases
        // arrive, giving 1 + 2 = 3 rows.
        for (const std::vector<std::string>& row : std::vector<std::vector<std::string>>{
                 {"内容"}, {"祝您生日快乐"}, {""}, {"  "}, {"It's a deal"}})
            QVERIFY(w->WriteRow(row, error));
        QVERIFY(w->Commit(error));
    }
    fx.shown.clear();
    view->ImportFrom(book);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"导入短语信息完成"});
    QCOMPARE(ListTexts(panes), (QStringList{QStringLiteral("新年快乐，万事如意"), QStringLiteral("祝您生日快乐"),
                                            QStringLiteral("It's a deal")}));

    // Delete asks first; Cancel keeps the phrase.
    SelectRow(panes, 1);
    // false answers the delete question with Cancel.
    fx.answers = {false};
    view->Command(QStringLiteral("删除短语"))->trigger();
    QCOMPARE(panes.List()->rowCount(), 3);
    SelectRow(panes, 1);
    fx.answers = {true};
    view->Command(QStringLiteral("删除短语"))->trigger();
    QCOMPARE(ListTexts(panes), (QStringList{QStringLiteral("新年快乐，万事如意"), QStringLiteral("It's a deal")}));

    // "短信发送": the phrase becomes the send screen's message, counted.
    fx.shown.clear();
    panes.List()->clearSelection();
    view->Command(QStringLiteral("短信发送"))->trigger();
    // With no row selected, only the message appears and the view stays on the phrase page.
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择要发送的短语!"});
    QVERIFY(frame.CurrentView() == ViewKind::Phrases);
    // After the delete, row 1 is "It's a deal".
    SelectRow(panes, 1);
    view->Command(QStringLiteral("短信发送"))->trigger();
    QVERIFY(frame.CurrentView() == ViewKind::Send);
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    QVERIFY(tabs);
    CMessageSendEx& send = *tabs->SendScreen();
    QCOMPARE(send.ContentEdit()->toPlainText(), QStringLiteral("It's a deal"));
    // Kept so the check below can show the length changed when the message was replaced.
    const int before = send.CurrentLength();

    // The phrase picker on the send screen: its choice replaces the message.
    CInsertMessageDialog picker(fx.Ctx(), fx.Ui());
    QCOMPARE(picker.Panes()->CurrentFolderName(), QStringLiteral("问候"));
    SelectRow(*picker.Panes(), 0);
    picker.OnInsert();
    QCOMPARE(picker.result(), int(QDialog::Accepted));
    send.UsePhrase(picker.Chosen());
    QCOMPARE(send.ContentEdit()->toPlainText(), QStringLiteral("新年快乐，万事如意"));
    QVERIFY(send.CurrentLength() != before);
    QVERIFY(send.LengthLabel()->text().contains(QStringLiteral("当前长度%1").arg(send.CurrentLength())));
    // One phrase added plus two imported, less one deleted, leaves 2 rows in the table.
    QCOMPARE(CountOf(fx.Ctx(), "SELECT COUNT(*) FROM 日常用语表"), 2);
}

void TestPhrases::pickersRefuseWithoutAChoice() {
    GuiFixture fx;
    {
        CInsertMessageDialog picker(fx.Ctx(), fx.Ui());
        picker.OnInsert();
        QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择要插入的信息!"});
        QVERIFY(picker.result() != QDialog::Accepted);
    }
    fx.shown.clear();
    // The text is split at '*'; the last piece has no closing asterisk and is not listed, so 2
    // rows result.
    CSMSTmpte templates("尊敬的{姓名}，您好*您的验证码是{码}*末尾没有星号", fx.Ui());
    QCOMPARE(templates.windowTitle(), QStringLiteral("短信模版"));
    QCOMPARE(templates.List()->rowCount(), 2);
    QCOMPARE(templates.List()->item(1, 0)->text(), QStringLiteral("2"));
    // With nothing selected, OnOK and CopyTemplate each show their own message, in that order.
    templates.OnOK();
    templates.CopyTemplate();
    QCOMPARE(fx.Texts(), (std::vector<std::string>{"请选择模板！", "请选择要复制模版短信!"}));
    templates.List()->selectRow(1);
    templates.CopyTemplate();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("您的验证码是{码}"));
    // With row 1 selected, OK accepts, and Chosen is that piece without its '*'.
    templates.OnOK();
    QCOMPARE(templates.result(), int(QDialog::Accepted));
    QCOMPARE(templates.Chosen(), QStringLiteral("您的验证码是{码}"));
}

}  // namespace dovl

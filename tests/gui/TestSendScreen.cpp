#include "TestSendScreen.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include "CLoginView.h"
#include "GuiFixture.h"
#include "SimProcess.h"
#include "send/CMessageSendEx.h"
#include "send/CPreviewMsg.h"
#include "SessionServices.h"
#include "send/CdovlView.h"
#include "send/NormalSend.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"

namespace dovl {

namespace {

// A send screen on the fixture's context, with a recipient list of its own and a client whose
// host does not answer.
struct ScreenFixture {
    explicit ScreenFixture(std::vector<std::string> numbers = {}, const std::string& signature = "")
        : recipients(std::move(numbers)), client(fx.Dir(), 2000, 2000) {
        fx.Ctx().session.SignName = signature;
        view = std::make_unique<CMessageSendEx>(fx.Ctx(), client, fx.Ui(), recipients);
    }
    QStringList Rows() const {
        QStringList rows;
        for (int i = 0; i < view->NumberList()->count(); ++i) rows << view->NumberList()->item(i)->text();
        return rows;
    }
    void Type(const QString& number) {
        view->NumberEdit()->setText(number);
        QTest::keyClick(view->NumberEdit(), Qt::Key_Return);
    }

    GuiFixture fx;
    std::vector<std::string> recipients;
    ServiceClient client;
    std::unique_ptr<CMessageSendEx> view;
};

std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int Count(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params = {}) {
    CADORecordset rs(db);
    int n = -1;
    if (rs.Open(sql, params) && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n;
}

// Logs demo001/admin in through the login view against the simulator; the send layout shows
// the send view.
void LogIn(GuiFixture& fx, CMainFrame& frame) {
    frame.SetViewFactory(ViewKind::Send, [&frame](QWidget* parent) { return new CdovlView(frame, parent); });
    CLoginView* login = frame.LoginView();
    QVERIFY(login);
    login->AccountEdit()->setText(QStringLiteral("demo001"));
    login->UserEdit()->setText(QStringLiteral("admin"));
    login->PasswordEdit()->setText(QStringLiteral("admin123"));
    QTest::mouseClick(login->LoginButton(), Qt::LeftButton);
    QVERIFY2(fx.Ctx().session.Online, fx.shown.empty() ? "" : fx.shown[0].text.c_str());
    QCOMPARE(frame.CurrentView(), ViewKind::Send);
    frame.show();  // the buttons take clicks only when shown
}

}  // namespace

void TestSendScreen::countingRules_data() {
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("box");  // "", "salutation" or "name"
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("parts");

    const QString hint = QString::fromUtf8(kContentHint);
    const QString sig5 = QStringLiteral("【鸥讯通】");
    const QString sig6 = QStringLiteral("【鸥讯短信】");
    const QStringList three = {"13800000001", "13800000002", "13800000003"};
    const QStringList phs = {"01012345678", "02112345678"};
    // The hint and a blank content count as empty: only the signature, no parts.
    QTest::newRow("hint, no signature") << QString() << hint << QString() << QStringList() << 0 << 0;
    QTest::newRow("hint, signature") << sig5 << hint << QString() << QStringList() << 5 << 0;
    QTest::newRow("blank content, signature") << sig5 << QStringLiteral("  \n ") << QString() << QStringList() << 5 << 0;
    // 64 characters and a 5-character signature fill one part; the placeholder spills into two.
    QTest::newRow("69 with signature") << sig5 << QString(64, QChar(0x5B57)) << QString() << three << 69 << 1;
    QTest::newRow("69 + salutation") << sig5 << QString(64, QChar(0x5B57)) << "salutation" << three << 73 << 2;
    QTest::newRow("69 + name") << sig5 << QString(64, QChar(0x5B57)) << "name" << three << 73 << 2;
    // Surrounding blanks are not counted.
    QTest::newRow("trimmed content") << QString() << QStringLiteral("  abc \n") << QString() << three << 3 << 1;
    QTest::newRow("70 + 6-character signature") << sig6 << QString(70, QLatin1Char('a')) << QString() << three << 76 << 2;
    // A list of PHS numbers only is counted at the PHS part length (40), as it is billed.
    QTest::newRow("45, PHS-only list") << QString() << QString(45, QLatin1Char('a')) << QString() << phs << 45 << 2;
    QTest::newRow("45, mixed list") << QString() << QString(45, QLatin1Char('a')) << QString() << (phs + three) << 45
                                    << 1;
}

void TestSendScreen::countingRules() {
    QFETCH(QString, signature);
    QFETCH(QString, content);
    QFETCH(QString, box);
    QFETCH(QStringList, numbers);
    QFETCH(int, length);
    QFETCH(int, parts);
    ScreenFixture s(Strings(numbers), signature.toStdString());
    CMessageSendEx& v = *s.view;

    v.ContentEdit()->setPlainText(content);
    if (box == "salutation") v.SalutationBox()->setChecked(true);
    if (box == "name") v.NameBox()->setChecked(true);

    QCOMPARE(v.LengthLabel()->text(), QStringLiteral("单条长度69,当前长度%1 签名：%2").arg(length).arg(signature));
    QCOMPARE(v.PartsLabel()->text(), QStringLiteral("条数[%1]").arg(parts));
    QCOMPARE(v.CountLabel()->text(), QStringLiteral("数量[%1]").arg(numbers.size()));
    QCOMPARE(v.NumberList()->count(), int(numbers.size()));
    // One placeholder at a time: the other box is off while one is checked.
    QCOMPARE(v.NameBox()->isEnabled(), box != "salutation");
    QCOMPARE(v.SalutationBox()->isEnabled(), box != "name");
    // The signature always goes along: its box shows whether there is one.
    QCOMPARE(v.SignatureBox()->isChecked(), !signature.isEmpty());

    // Unchecking the placeholder takes its 4 characters back.
    if (!box.isEmpty()) {
        v.SalutationBox()->setChecked(false);
        v.NameBox()->setChecked(false);
        QCOMPARE(v.CurrentLength(), length - 4);
        QVERIFY(v.SalutationBox()->isEnabled() && v.NameBox()->isEnabled());
    }
}

void TestSendScreen::contentLimitAndHint() {
    ScreenFixture s({}, "【鸥讯短信】");  // 6 characters: the content may hold 294
    CMessageSendEx& v = *s.view;
    QCOMPARE(v.ContentEdit()->toPlainText(), QString::fromUtf8(kContentHint));

    // Focus entering the box while it holds the hint empties it.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(v.ContentEdit(), &focus);
    QCOMPARE(v.ContentEdit()->toPlainText(), QString());

    v.ContentEdit()->setPlainText(QString(293, QLatin1Char('a')));
    v.ContentEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(v.ContentEdit(), QStringLiteral("bc"));  // the 294th fits, the 295th does not
    QCOMPARE(v.ContentEdit()->toPlainText(), QString(293, QLatin1Char('a')) + QLatin1Char('b'));
    QCOMPARE(v.CurrentLength(), 300);

    // With the salutation reserved the limit is 4 less: typing more is refused, deleting is not.
    v.SalutationBox()->setChecked(true);
    QTest::keyClicks(v.ContentEdit(), QStringLiteral("x"));
    QCOMPARE(v.ContentEdit()->toPlainText().size(), 294);
    QTest::keyClick(v.ContentEdit(), Qt::Key_Backspace);
    QCOMPARE(v.ContentEdit()->toPlainText().size(), 293);
}

void TestSendScreen::scheduledTimeMustBeLater() {
    ScreenFixture s({"13800000001"});
    CMessageSendEx& v = *s.view;
    const DateTime now{2026, 12, 13, 10, 20, 30};
    ManualClock clock(now);
    v.SetClock(&clock);
    v.ContentEdit()->setPlainText(QStringLiteral("会议改到明天"));

    QVERIFY(!v.DateEdit()->isEnabled() && !v.TimeEdit()->isEnabled());
    v.ScheduledBox()->setChecked(true);
    QVERIFY(v.DateEdit()->isEnabled() && v.TimeEdit()->isEnabled());
    QCOMPARE(v.TimeEdit()->displayFormat(), QStringLiteral("HH:mm"));
    v.DateEdit()->setDate(QDate(2026, 12, 13));
    // The picker shows 10:20; the seconds it may hold are not part of the time checked (nor
    // sent): 10:20:00 is not later than 10:20:30.
    v.TimeEdit()->setTime(QTime(10, 20, 59));
    QCOMPARE(v.TimeEdit()->text(), QStringLiteral("10:20"));

    // Not later than now: refused, and nothing on the screen changes.
    QTest::mouseClick(v.SendButton(), Qt::LeftButton);
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"定时发送的日期必须大于当前日期!"});
    QCOMPARE(v.ContentEdit()->toPlainText(), QStringLiteral("会议改到明天"));
    QCOMPARE(s.recipients, std::vector<std::string>{"13800000001"});
    QVERIFY(v.ScheduledBox()->isChecked());

    // The next minute passes that check and meets the next (this session is offline).
    s.fx.shown.clear();
    v.TimeEdit()->setTime(QTime(10, 21, 0));
    QTest::mouseClick(v.SendButton(), Qt::LeftButton);
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"尚未在线登录，不能进行发送操作!"});
}

void TestSendScreen::typedNumbers() {
    ScreenFixture s;
    CMessageSendEx& v = *s.view;
    QVERIFY(s.fx.Ctx().db.Execute("INSERT INTO 用户表 (组别, 姓名, 手机号码) VALUES (1, ?, ?)", {"王小明", "13900000002"}));

    // A 12-digit number starting with "0" is valid but refused here; the box holds 11 characters.
    QTest::keyClicks(v.NumberEdit(), QStringLiteral("012345678901"));
    QCOMPARE(v.NumberEdit()->text(), QStringLiteral("01234567890"));
    QTest::keyClick(v.NumberEdit(), Qt::Key_Return);
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"不能输入0开头的号码！"});
    QCOMPARE(s.fx.shown[0].caption, std::string("提示"));
    QVERIFY(s.recipients.empty());
    QCOMPARE(v.NumberEdit()->text(), QStringLiteral("01234567890"));  // left as typed

    s.fx.shown.clear();
    s.Type(QStringLiteral("1380000000"));  // not a number: ignored without a word
    QVERIFY(s.fx.shown.empty());
    QVERIFY(s.recipients.empty());

    s.Type(QStringLiteral("13800000001"));
    s.Type(QStringLiteral("13900000002"));  // a contact: the row shows the name
    QCOMPARE(s.recipients, (std::vector<std::string>{"13800000001", "13900000002"}));
    QCOMPARE(s.Rows(), (QStringList{"13800000001", "王小明"}));
    QCOMPARE(v.NumberList()->item(1)->data(Qt::UserRole).toString(), QStringLiteral("13900000002"));
    QCOMPARE(v.NumberEdit()->text(), QString());
    QCOMPARE(v.CountLabel()->text(), QStringLiteral("数量[2]"));
    QVERIFY(s.fx.shown.empty());

    s.Type(QStringLiteral("13800000001"));
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"您录入的号码已选择!"});
    QCOMPARE(s.recipients.size(), std::size_t(2));
}

void TestSendScreen::loadingTheSameFileTwice() {
    ScreenFixture s({"13700000009"});
    CMessageSendEx& v = *s.view;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbers.txt"));
    // Mobile numbers are taken; PHS numbers, bad lines and repeats are not.
    QVERIFY(WriteFile(path, "13800000003\r\n 13800000001 \n\nabc\n01012345678\n012345678901\n13800000001\n13700000009\n"));

    v.LoadNumbersFrom(path);
    v.LoadNumbersFrom(path);

    const std::vector<std::string> expected = {"13700000009", "13800000001", "13800000003"};
    QCOMPARE(s.recipients, expected);
    QCOMPARE(s.Rows(), (QStringList{"13700000009", "13800000001", "13800000003"}));
    QCOMPARE(v.CountLabel()->text(), QStringLiteral("数量[3]"));
    QCOMPARE(s.fx.Texts(), (std::vector<std::string>{"您已成功导入文件中的有效号码!", "您已成功导入文件中的有效号码!"}));

    // The first column of a workbook's first sheet: numbers and texts, decimal tails cut; the header, the PHS number, the other column and the second sheet are not taken.
    s.fx.shown.clear();
    const QString workbook = QStringLiteral(DOVL_TEST_DATA_DIR "/gui/data/numbers.xlsx");
    v.LoadNumbersFrom(workbook);
    v.LoadNumbersFrom(workbook);
    QCOMPARE(s.recipients, (std::vector<std::string>{"13700000009", "13800000001", "13800000003", "13800138001",
                                                     "13800138002", "13800138003", "13800138004", "13800138005"}));
    QCOMPARE(v.NumberList()->count(), 8);
    QCOMPARE(s.fx.Texts(), (std::vector<std::string>{"您已成功导入文件中的有效号码!", "您已成功导入文件中的有效号码!"}));

    // The same from an Excel 97 workbook.
    s.fx.shown.clear();
    v.LoadNumbersFrom(QStringLiteral(DOVL_TEST_DATA_DIR "/gui/data/numbers.xls"));
    QCOMPARE(s.recipients, (std::vector<std::string>{"13700000009", "13800000001", "13800000003", "13800138001",
                                                     "13800138002", "13800138003", "13800138004", "13800138005",
                                                     "13800138011", "13800138012", "13800138013"}));
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"您已成功导入文件中的有效号码!"});

    // A file that cannot be read says so and changes nothing.
    s.fx.shown.clear();
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));
    v.LoadNumbersFrom(missing);
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"打开加载文件[" + missing.toStdString() + "]失败!"});
    QCOMPARE(s.recipients.size(), std::size_t(11));
    // A text file named as a workbook is no workbook.
    for (const char* name : {"fake.xlsx", "fake.xls"}) {
        s.fx.shown.clear();
        const QString fake = dir.filePath(QString::fromLatin1(name));
        QVERIFY(WriteFile(fake, "13800000005\n"));
        v.LoadNumbersFrom(fake);
        QCOMPARE(s.fx.Texts(), std::vector<std::string>{"打开加载文件[" + fake.toStdString() + "]失败!"});
        QCOMPARE(s.recipients.size(), std::size_t(11));
    }
}

void TestSendScreen::deleteAndListCommands() {
    // A 12-digit entry (from the address book) is never removed by "删除".
    ScreenFixture s({"013912345678", "13400000001", "13800000002", "13000000003", "18900000004"});
    s.fx.Ctx().Branding().RemoveYDPhone = "134138";
    s.fx.Ctx().Branding().RemoveLTPhone = "130";
    s.fx.Ctx().Branding().RemoveDXhone = "189";
    CMessageSendEx& v = *s.view;
    QListWidget* list = v.NumberList();

    // The menu in its order.
    QStringList menu;
    for (QAction* a : v.ListMenu()->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(menu, (QStringList{"导出列表号码", "-", "导出移动号码", "导出联通号码", "导出电信号码", "删除移动号码",
                                "删除联通号码", "删除电信号码"}));

    v.DeleteSelected();
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"请选择一项再删除!"});
    s.fx.shown.clear();
    list->item(0)->setSelected(true);
    v.DeleteSelected();
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"当存在直接添加整个目录的操作时，不能直接删除目录 需清空后再重新添加!"});
    QCOMPARE(list->count(), 5);
    // A mixed selection removes the numbers and keeps the other entry without a word.
    s.fx.shown.clear();
    list->item(0)->setSelected(true);
    list->item(4)->setSelected(true);
    v.DeleteSelected();
    QVERIFY(s.fx.shown.empty());
    QCOMPARE(s.recipients, (std::vector<std::string>{"013912345678", "13400000001", "13800000002", "13000000003"}));
    QCOMPARE(list->count(), 4);

    // Exports: the whole list (last number first), one carrier; whole files only.
    QTemporaryDir dir;
    const QString all = dir.filePath(QStringLiteral("all.txt"));
    const QString mobile = dir.filePath(QStringLiteral("mobile.txt"));
    v.ExportNumbersTo(all, std::nullopt);
    v.ExportNumbersTo(mobile, Carrier::Mobile);
    QCOMPARE(ReadFile(all), QByteArray("13000000003\n13800000002\n13400000001\n013912345678\n"));
    QCOMPARE(ReadFile(mobile), QByteArray("13800000002\n13400000001\n"));
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/list.txt"));
    v.ExportNumbersTo(unwritable, std::nullopt);
    QCOMPARE(s.fx.Texts(), (std::vector<std::string>{"导出手机号码列表完成!", "导出手机号码列表完成!", "创建导出文件失败!"}));
    QVERIFY(QDir(dir.path()).entryList(QDir::Files) == (QStringList{"all.txt", "mobile.txt"}));

    // Delete by carrier, and the PHS command.
    v.DeleteCarrier(Carrier::Mobile);
    QCOMPARE(s.recipients, (std::vector<std::string>{"013912345678", "13000000003"}));
    QCOMPARE(v.CountLabel()->text(), QStringLiteral("数量[2]"));
    v.DeletePhsNumbers();
    QCOMPARE(s.recipients, std::vector<std::string>{"13000000003"});
    QCOMPARE(list->count(), 1);

    // Clearing asks first: Cancel keeps the list, OK empties it.
    s.fx.shown.clear();
    v.ClearAll();
    QCOMPARE(s.fx.Texts(QtUiPort::Kind::Question), std::vector<std::string>{"您确认要清除所有添加的手机号码？"});
    QCOMPARE(s.fx.shown[0].caption, std::string("询问"));
    QCOMPARE(list->count(), 1);
    s.fx.answers = {true};
    v.ClearAll();
    QVERIFY(s.recipients.empty());
    QCOMPARE(list->count(), 0);
    s.fx.shown.clear();
    v.ExportNumbersTo(all, std::nullopt);
    QCOMPARE(s.fx.Texts(), std::vector<std::string>{"没有可导出的手机号码!"});
}

void TestSendScreen::restrictedAccounts() {
    {
        // A trial account starts with the trial text and cannot edit it.
        GuiFixture fx;
        fx.Ctx().session.UserType = "试用用户";
        fx.Ctx().Branding().TrilSMSKG = "1";
        fx.Ctx().Branding().TrilSMS = "测试短信内容";
        std::vector<std::string> list;
        ServiceClient client(fx.Dir(), 2000, 2000);
        CMessageSendEx v(fx.Ctx(), client, fx.Ui(), list);
        QCOMPARE(v.ContentEdit()->toPlainText(), QStringLiteral("测试短信内容"));
        QTest::keyClicks(v.ContentEdit(), QStringLiteral("x"));
        QCOMPARE(v.ContentEdit()->toPlainText(), QStringLiteral("测试短信内容"));
        QCOMPARE(fx.Texts().size(), std::size_t(1));
        QVERIFY(fx.Texts()[0].rfind("为防止恶意试发非法短信", 0) == 0);
    }
    {
        // A white-list account may not type or load numbers; its authorisation box shows, off.
        GuiFixture fx;
        fx.Ctx().session.UserType = "白名单用户";
        std::vector<std::string> list;
        ServiceClient client(fx.Dir(), 2000, 2000);
        CMessageSendEx v(fx.Ctx(), client, fx.Ui(), list);
        QVERIFY(!v.AuthorisationBox()->isHidden());
        QVERIFY(!v.AuthorisationBox()->isChecked());
        v.NumberEdit()->setText(QStringLiteral("13800000001"));
        QTest::keyClick(v.NumberEdit(), Qt::Key_Return);
        v.LoadNumbersFrom(QStringLiteral("/nonexistent.txt"));
        QCOMPARE(fx.Texts(), (std::vector<std::string>{"白名单用户，不能直接录入号码发送！",
                                                       "白名单用户用户必须先导入手机号码到名片管理里面再添加名片发送"}));
        QVERIFY(list.empty());
    }
}

void TestSendScreen::realSendOfThreeNumbers() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);  // the balance pane, as the program wires it
    LogIn(fx, frame);
    auto* tabs = qobject_cast<CdovlView*>(frame.WorkingView());
    QVERIFY(tabs);
    QCOMPARE(tabs->tabText(0), QStringLiteral("普通群发模式"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("自定义群发模式"));
    QVERIFY(tabs->isTabEnabled(0) && tabs->isTabEnabled(1));
    CMessageSendEx& v = *tabs->SendScreen();
    fx.shown.clear();

    // Numbers handed over by another screen show up with the next refresh.
    frame.PendingRecipients().push_back("13800000003");
    tabs->OnUpdate(kHintAddressBook);
    QCOMPARE(v.NumberList()->count(), 1);
    for (const char* n : {"13800000001", "13800000002"}) {
        v.NumberEdit()->setText(QString::fromLatin1(n));
        QTest::keyClick(v.NumberEdit(), Qt::Key_Return);
    }
    v.ContentEdit()->setPlainText(QStringLiteral("明天上午九点开会"));
    v.SalutationBox()->setChecked(true);
    const long long balance = fx.Ctx().session.SMSStock;
    // The progress pane as the closing message finds it: it went from 0 to the number count.
    int progressValue = -1, progressMax = -1;
    fx.whileShowing = [&] {
        if (QProgressBar* bar = frame.ProgressPane()) {
            progressValue = bar->value();
            progressMax = bar->maximum();
        }
    };

    QTest::mouseClick(v.SendButton(), Qt::LeftButton);

    fx.whileShowing = nullptr;
    QVERIFY2(fx.Texts() == std::vector<std::string>{"短信已发送，请查阅短信记录!"},
             fx.shown.empty() ? "nothing shown" : fx.shown.front().text.c_str());
    QCOMPARE(frame.StatusText(), QStringLiteral("所选短信发送完成"));
    QCOMPARE(progressMax, 3);
    QCOMPARE(progressValue, 3);
    QVERIFY(!frame.ProgressPane());  // hidden after the send
    QCOMPARE(fx.Ctx().session.SMSStock, balance - 3);
    QVERIFY2(frame.BalanceText().startsWith(QStringLiteral("剩余短信 %1 条").arg(balance - 3)), qPrintable(frame.BalanceText()));
    // The screen after a send: empty list, boxes reset, content kept.
    QVERIFY(frame.PendingRecipients().empty());
    QCOMPARE(v.NumberList()->count(), 0);
    QCOMPARE(v.CountLabel()->text(), QStringLiteral("数量[0]"));
    QVERIFY(!v.SalutationBox()->isChecked() && v.NameBox()->isEnabled());
    QVERIFY(v.SendButton()->isEnabled());

    // The batch is written locally, each number with the service's job identifier...
    CADODatabase& db = fx.Ctx().db;
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录表"), 1);
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录明细表 WHERE 接收号码 IN ('13800000001','13800000002','13800000003') "
                       "AND SMID <> '' AND 发送组ID = (SELECT MAX(ID) FROM 发送记录表)"),
             3);
    // ...and the service took it: the three numbers await their reports, three parts charged.
    ServiceClient control(fx.Dir(), 5000, 5000);
    std::string account;
    QCOMPARE(control.Get(sim.Host() + "/control/account/demo001", "", account), ServiceClient::kOk);
    for (const char* n : {"13800000001", "13800000002", "13800000003"}) QVERIFY2(account.find(n) != std::string::npos, n);
    QVERIFY2(account.find("\"balance\":99997") != std::string::npos, account.c_str());
}

void TestSendScreen::scheduledSendCarriesTheMinuteShown() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);
    LogIn(fx, frame);
    CMessageSendEx& v = *qobject_cast<CdovlView*>(frame.WorkingView())->SendScreen();
    fx.shown.clear();
    const long long balance = fx.Ctx().session.SMSStock;

    v.NumberEdit()->setText(QStringLiteral("13800000001"));
    QTest::keyClick(v.NumberEdit(), Qt::Key_Return);
    v.ContentEdit()->setPlainText(QStringLiteral("明早开会"));
    v.ScheduledBox()->setChecked(true);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    v.DateEdit()->setDate(tomorrow);
    v.TimeEdit()->setTime(QTime(2, 40, 58));  // shown as 02:40
    QTest::mouseClick(v.SendButton(), Qt::LeftButton);
    QVERIFY2(fx.Texts() == std::vector<std::string>{"短信已发送，请查阅短信记录!"},
             fx.shown.empty() ? "nothing shown" : fx.shown.front().text.c_str());

    // The send is recorded, approved and scheduled for the minute shown, seconds 0.
    const std::string at = tomorrow.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 02:40:00";
    CADODatabase& db = fx.Ctx().db;
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录表 WHERE 发送模式 = 2 AND 发送时间 = ?", {at}), 1);
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录明细表 WHERE 发送时间 = ?", {at}), 1);
    // A scheduled send is charged when it is submitted: the pane shows it at once.
    QCOMPARE(fx.Ctx().session.SMSStock, balance - 1);
    QVERIFY2(frame.BalanceText().startsWith(QStringLiteral("剩余短信 %1 条").arg(balance - 1)), qPrintable(frame.BalanceText()));
}

void TestSendScreen::tabLeavesContentBox() {
    ScreenFixture f;
    f.view->show();
    QPlainTextEdit* content = f.view->ContentEdit();
    content->setFocus();
    QCOMPARE(f.view->focusWidget(), content);
    content->setPlainText(QStringLiteral("开会"));
    QTest::keyClick(content, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(content, Qt::Key_Tab);
    QCOMPARE(content->toPlainText(), QStringLiteral("开会"));  // no tab character, either way
    QVERIFY(f.view->focusWidget() != content);
}

void TestSendScreen::previewDialogChecksNumber() {
    GuiFixture fx;
    CPreviewMsg dialog(fx.Ui());
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // A number that is not valid keeps the dialog open with the number-format message.
    dialog.NumberEdit()->setText(QStringLiteral("1380013800"));
    dialog.accept();
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"手机号码格式不正确(小灵通为11或12位0开头,手机为11位1开头)，请重新输入!"});
    // A PHS number is valid here; the salutation is trimmed.
    dialog.NumberEdit()->setText(QStringLiteral("021123456789"));
    dialog.SalutationEdit()->setText(QStringLiteral("  李经理 "));
    dialog.accept();
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(dialog.Number(), QStringLiteral("021123456789"));
    QCOMPARE(dialog.Salutation(), QStringLiteral("李经理"));
}

void TestSendScreen::previewSend() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    SessionServices services(frame);  // the balance pane, as the program wires it
    LogIn(fx, frame);
    CMessageSendEx& v = *qobject_cast<CdovlView*>(frame.WorkingView())->SendScreen();
    fx.shown.clear();

    v.ContentEdit()->setPlainText(QStringLiteral("it's"));
    v.PreviewTo(QStringLiteral("13800000005"), QString());
    QCOMPARE(fx.Texts(), std::vector<std::string>{"短信发送内容不能包含[']符号!"});

    // A character GBK cannot carry is refused before sending, as the send refuses it.
    fx.shown.clear();
    v.ContentEdit()->setPlainText(QStringLiteral("生日快乐🎂"));
    v.PreviewTo(QStringLiteral("13800000005"), QString());
    QCOMPARE(fx.Texts(), std::vector<std::string>{"短信内容包含无法发送的字符[🎂]，请删除后再发送!"});

    fx.shown.clear();
    const long long balance = fx.Ctx().session.SMSStock;
    QVERIFY(frame.BalanceText().startsWith(QStringLiteral("剩余短信 %1 条").arg(balance)));
    v.ContentEdit()->setPlainText(QStringLiteral(" 您的快递已到 "));
    v.PreviewTo(QStringLiteral("13800000005"), QStringLiteral(" 张先生 "));
    QCOMPARE(fx.Texts(), std::vector<std::string>{"预览短信已发送!"});
    // The pane shows the charged balance at once, and it is what the service holds.
    QCOMPARE(fx.Ctx().session.SMSStock, balance - 1);
    QVERIFY2(frame.BalanceText().startsWith(QStringLiteral("剩余短信 %1 条").arg(balance - 1)), qPrintable(frame.BalanceText()));
    ServiceClient control(fx.Dir(), 5000, 5000);
    std::string account;
    QCOMPARE(control.Get(sim.Host() + "/control/account/demo001", "", account), ServiceClient::kOk);
    QVERIFY2(account.find("\"balance\":" + std::to_string(balance - 1)) != std::string::npos, account.c_str());
    const std::string text = "张先生:您的快递已到" + fx.Ctx().session.SignName;
    CADODatabase& db = fx.Ctx().db;
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录表 WHERE 发送内容 = ? AND SMID <> ''", {text}), 1);
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录明细表 WHERE 接收号码 = '13800000005' AND 发送内容 = ? AND 拆分条数 = 1", {text}),
             1);

    // Offline, nothing is sent.
    fx.shown.clear();
    fx.Ctx().session.Online = false;
    v.PreviewTo(QStringLiteral("13800000005"), QString());
    QCOMPARE(fx.Texts(), std::vector<std::string>{"尚未在线登录，不可以发送短信!"});
    QCOMPARE(Count(db, "SELECT COUNT(*) FROM 发送记录明细表"), 1);
}

}  // namespace dovl

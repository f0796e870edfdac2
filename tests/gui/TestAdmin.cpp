#include "TestAdmin.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include <sys/stat.h>

#include "GuiFixture.h"
#include "SimProcess.h"
#include "admin/CRestoreDataDialog.h"
#include "admin/CSysSetupDialog.h"
#include "app/LoginFlow.h"
#include "app/SystemOptions.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

std::string One(AppContext& ctx, const std::string& sql) {
    CADORecordset rs(ctx.db);
    std::string v = "<none>";
    if (rs.Open(sql) && !rs.IsEOF()) rs.GetFieldValue(0, v);
    return v;
}

template <class W>
W* Named(QWidget* page, const QString& text) {
    for (W* w : page->findChildren<W*>())
        if (w->text() == text) return w;
    return nullptr;
}

QWidget* Page(CSysSetupDialog& d, int i) { return d.Tabs()->widget(i); }

// Every control of the receive page, enabled or not.
bool AnyEnabled(QWidget* page) {
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->isEnabled()) return true;
    return false;
}

std::string IniValue(const std::string& path, const char* key) { return IniFile(path).GetString("section", key, "<absent>"); }

}  // namespace

void TestAdmin::init() {
    // Saving the system page writes or removes the autostart entry: keep it inside a test folder.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
}

void TestAdmin::settingsPagesChecksAndSaveOrder() {
    GuiFixture fx;
    QVERIFY(LoadSystemOptions(fx.Ctx().db, fx.Ctx().options));
    CMainFrame& frame = fx.Frame();
    const std::string keptBefore = One(fx.Ctx(), "SELECT 记录保存期限 FROM 系统选项表");
    CSysSetupDialog d(frame);
    QStringList tabs;
    for (int i = 0; i < d.Tabs()->count(); ++i) tabs << d.Tabs()->tabText(i);
    QCOMPARE(tabs, (QStringList{"系统参数设置", "代理服务设置", "接收短信设置", "生日祝福设置"}));
    QCOMPARE(d.Tabs()->currentIndex(), 0);

    // The retention: the spin stops at 100; 6 days is refused with nothing stored.
    auto* keep = Page(d, 0)->findChild<QSpinBox*>();
    QVERIFY(keep);
    keep->setValue(150);
    QCOMPARE(keep->value(), 100);
    keep->setValue(6);
    QVERIFY(!d.SaveAll());
    QCOMPARE(fx.Texts(), std::vector<std::string>{"历史记录的保存期限不能少于 7 天!"});
    QCOMPARE(fx.shown.back().caption, std::string("提示"));
    QCOMPARE(One(fx.Ctx(), "SELECT 记录保存期限 FROM 系统选项表"), keptBefore);

    // A birthday page that fails stops the sequence there: the system page is saved, the
    // proxy page after it is not, and the dialog shows the failing page.
    fx.shown.clear();
    keep->setValue(9);
    Named<QCheckBox>(Page(d, 3), QStringLiteral("自动发送生日短信"))->setChecked(true);
    Page(d, 3)->findChild<QPlainTextEdit*>()->setPlainText(QString());
    Page(d, 1)->findChildren<QLineEdit*>()[0]->setText(QStringLiteral("proxy.test"));
    d.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"生日祝福内容不能为空!"});
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.Tabs()->currentIndex(), 3);
    QCOMPARE(One(fx.Ctx(), "SELECT 记录保存期限 FROM 系统选项表"), std::string("9"));
    QCOMPARE(fx.Ctx().options.KeepDays, 9);
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "ProxyServer"), std::string("<absent>"));

    // With the greeting written everything saves and the dialog closes.
    fx.shown.clear();
    Page(d, 3)->findChild<QPlainTextEdit*>()->setPlainText(QStringLiteral("生日快乐"));
    d.accept();
    QVERIFY(fx.Texts().empty());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "ProxyServer"), std::string("proxy.test"));
    QVERIFY(fx.Ctx().options.SendBirthday);
    // The time picker always holds a time: what it shows is what is stored.
    QVERIFY(fx.Ctx().options.BirthdaySendTime.has_value());
    QVERIFY(fx.Ctx().options.BirthdaySendTime->hour >= 0);
}

void TestAdmin::receivePageFollowsSessionAndRight() {
    SimProcess sim;
    if (!sim.Start()) QSKIP(qPrintable(sim.Error()));
    GuiFixture fx(GuiFixture::IniLines{{"ServiceHost", sim.Host()}, {"ServiceDomain", sim.Host()}});
    CMainFrame& frame = fx.Frame();
    {
        CSysSetupDialog offline(frame);
        QVERIFY(!AnyEnabled(Page(offline, 2)));
    }
    LoginFlow flow(fx.Ctx(), frame.Client(), fx.Ui());
    LoginInput in{"demo001", "admin", "admin123", false};
    QCOMPARE(flow.Run(in), LoginResult::Online);
    fx.shown.clear();
    struct Case {
        int right;
        bool enabled;
    } cases[] = {{4, true}, {2, true}, {3, false}, {1, false}};
    for (const Case& c : cases) {
        fx.Ctx().session.CurRight = c.right;
        CSysSetupDialog d(frame);
        QCOMPARE(AnyEnabled(Page(d, 2)), c.enabled);
        if (c.enabled) {
            // Forwarding off: its radios stay cleared and disabled, the service's "no number" shows empty.
            auto* forward = Named<QCheckBox>(Page(d, 2), QStringLiteral("启用接收短信自动转发功能"));
            QVERIFY(forward->isEnabled() && !forward->isChecked());
            QVERIFY(!Named<QRadioButton>(Page(d, 2), QStringLiteral("全部转发"))->isEnabled());
            QVERIFY(Page(d, 2)->findChild<QLineEdit*>()->text().isEmpty());
        }
    }
    QVERIFY(fx.Texts().empty());
}

void TestAdmin::proxyTestSavesNothingUntilConfirmed() {
    GuiFixture fx;
    QVERIFY(LoadSystemOptions(fx.Ctx().db, fx.Ctx().options));
    CMainFrame& frame = fx.Frame();
    CSysSetupDialog d(frame);
    QWidget* page = Page(d, 1);
    Named<QCheckBox>(page, QStringLiteral("使用HTTP 代理服务器"))->setChecked(true);
    const QList<QLineEdit*> edits = page->findChildren<QLineEdit*>();
    QCOMPARE(edits.size(), 4);
    edits[0]->setText(QStringLiteral("127.0.0.1"));
    edits[1]->setText(QStringLiteral("1"));  // nothing listens: the proxy refuses
    edits[2]->setText(QStringLiteral("bob"));
    edits[3]->setText(QStringLiteral("pr0xy-s3cret"));
    QTest::mouseClick(Named<QPushButton>(page, QStringLiteral("测试HTTP代理服务器连接")), Qt::LeftButton);
    QCOMPARE(fx.Texts(), std::vector<std::string>{"测试HTTP代理服务失败！"});
    QCOMPARE(fx.shown.back().caption, std::string("测试失败"));
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "ProxyServer"), std::string("<absent>"));
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "IsProxy"), std::string("<absent>"));
    QVERIFY(!frame.Client().ProxyOn());

    // OK keeps the settings, privately, and the program's client uses them from now on.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "ProxyServer"), std::string("127.0.0.1"));
    QCOMPARE(IniValue(fx.Dir() + "setup.ini", "IsProxy"), std::string("1"));
    struct stat st {};
    QCOMPARE(::stat((fx.Dir() + "setup.ini").c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QVERIFY(frame.Client().ProxyOn());
    std::string log;
    ReadFile(fx.Dir() + "syslog.txt", log);
    QVERIFY(log.find("pr0xy-s3cret") == std::string::npos);
}

void TestAdmin::restoreDialogGroupsAndRefusals() {
    GuiFixture fx;
    CMainFrame& frame = fx.Frame();
    CRestoreDataDialog d(frame);
    QStringList groups;
    for (int i = 0; i < d.Groups()->topLevelItemCount(); ++i) {
        groups << d.Groups()->topLevelItem(i)->text(0);
        QCOMPARE(d.Groups()->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
    QCOMPARE(groups, (QStringList{"名片资料", "日常用语", "短信记录", "短信提醒", "短信互动"}));
    QVERIFY(!d.ServiceSource()->isChecked());

    // No file chosen: its message, no question, the dialog stays.
    d.Groups()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    d.accept();
    QCOMPARE(fx.Texts(), std::vector<std::string>{"请选择一个要从本地还原的备份数据文件!"});
    QVERIFY(fx.Texts(QtUiPort::Kind::Question).empty());
    QCOMPARE(d.result(), int(QDialog::Rejected));

    // The service's copy while offline: after the question, "not online", nothing fetched.
    fx.shown.clear();
    fx.answers = {true};
    d.ServiceSource()->setChecked(true);
    d.accept();
    QCOMPARE(fx.Texts(QtUiPort::Kind::Question), std::vector<std::string>{"还原数据将覆盖现有本地数据，是否继续？"});
    QCOMPARE(fx.Texts(), std::vector<std::string>{"您尚未在线登录!"});
    QVERIFY(!QFile::exists(QString::fromStdString(fx.Dir() + "Restore.mdb")));
}

}  // namespace dovl

/*
 * Builds a four-tab settings dialog whose pages each load their saved values when built and write
 * them back in SaveAll. The order of construction fixes the tab indices that SaveAll returns to on
 * failure: 0 system parameters, 1 proxy, 2 receive, 3 birthday greetings. The receive page keeps
 * its loaded ReceivePage in m_receive, so fields the page does not edit survive the save. Its
 * enabled flag both locks the whole page and skips its save. The proxy test reads the controls,
 * not the stored settings.
 */
#include "admin/CSysSetupDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "CMainFrame.h"
#include "QtUiPort.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"

namespace dovl {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

CSysSetupDialog::CSysSetupDialog(CMainFrame& frame, QWidget* parent) : QDialog(parent), m_frame(frame) {
    setWindowTitle(QStringLiteral("系统设置"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(BuildSystemPage(), QStringLiteral("系统参数设置"));
    m_tabs->addTab(BuildProxyPage(), QStringLiteral("代理服务设置"));
    m_tabs->addTab(BuildReceivePage(), QStringLiteral("接收短信设置"));
    m_tabs->addTab(BuildBirthdayPage(), QStringLiteral("生日祝福设置"));
    m_tabs->setCurrentIndex(0);
    // Wide enough for the four page tabs side by side, so no page hides behind scroll arrows.
    m_tabs->setMinimumWidth(m_tabs->tabBar()->sizeHint().width() + 16);
    layout->addWidget(m_tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSysSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QWidget* CSysSetupDialog::BuildSystemPage() {
    const SystemParamPage p = LoadSystemParamPage(m_frame.Context());
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    // Each checkbox is created on the page, set from the loaded value and stacked in the vertical
    // layout in call order.
    auto check = [&](const char* text, bool on) {
        auto* c = new QCheckBox(QString::fromUtf8(text), page);
        c->setChecked(on);
        v->addWidget(c);
        return c;
    };
    m_backupBeforeClear = check("历史记录自动清除前备份", p.backupBeforeClear);
    m_autoRun = check("开机自动运行", p.autoRun);
    m_segmentInfo = check("插入分段信息", p.insertSegmentInfo);
    m_checkVersion = check("系统启动检查最新版本", p.checkNewVersion);
    m_sound = check("接收短信声音提示", p.soundOnIncoming);
    m_autoSave = check("系统退出自动备份数据库", p.autoSaveDb);
    m_tray = check("最小化到任务栏右下角", p.trayIcon);
    m_domain = check("域名链接服务器", p.useDomainName);
    auto* keep = new QHBoxLayout;
    keep->addWidget(new QLabel(QStringLiteral("设置历史记录的保存期限"), page));
    m_keepDays = new QSpinBox(page);
    // Because the range is set before the value, the spin box clamps a loaded keepDays outside
    // 0..kKeepDaysSpinMax to the nearest bound.
    m_keepDays->setRange(0, kKeepDaysSpinMax);
    m_keepDays->setValue(p.keepDays);
    keep->addWidget(m_keepDays);
    keep->addWidget(new QLabel(QStringLiteral("天"), page));
    keep->addStretch();
    v->addLayout(keep);
    auto* sign = new QFormLayout;
    m_signature = new QLineEdit(Q(p.signature), page);
    // setMaxLength also cuts a loaded signature longer than kSignatureMaxChars down to that limit.
    m_signature->setMaxLength(kSignatureMaxChars);
    sign->addRow(QStringLiteral("预留落款"), m_signature);
    v->addLayout(sign);
    m_signEnd = new QRadioButton(QStringLiteral("落款置于短信末尾"), page);
    m_signFront = new QRadioButton(QStringLiteral("落款置于短信前端"), page);
    (p.signaturePosition == 2 ? m_signFront : m_signEnd)->setChecked(true);
    v->addWidget(m_signEnd);
    v->addWidget(m_signFront);
    v->addStretch();
    return page;
}

QWidget* CSysSetupDialog::BuildProxyPage() {
    const ProxySettings p = LoadProxySettings(m_frame.Context());
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    m_useProxy = new QCheckBox(QStringLiteral("使用HTTP 代理服务器"), page);
    m_useProxy->setChecked(p.use);
    v->addWidget(m_useProxy);
    auto* form = new QFormLayout;
    m_proxyServer = new QLineEdit(Q(p.server), page);
    m_proxyPort = new QLineEdit(Q(p.port), page);
    // Typing is limited to non-negative integers up to 65535, though an empty field is still
    // allowed. The port stays text all the way to ProxySettings.
    m_proxyPort->setValidator(new QIntValidator(0, 65535, m_proxyPort));
    m_proxyUser = new QLineEdit(Q(p.user), page);
    m_proxyPwd = new QLineEdit(Q(p.password), page);
    m_proxyPwd->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("服务器:"), m_proxyServer);
    form->addRow(QStringLiteral("端口:"), m_proxyPort);
    form->addRow(QStringLiteral("用户ID:"), m_proxyUser);
    form->addRow(QStringLiteral("密码:"), m_proxyPwd);
    v->addLayout(form);
    auto* test = new QPushButton(QStringLiteral("测试HTTP代理服务器连接"), page);
    connect(test, &QPushButton::clicked, this, &CSysSetupDialog::OnTestProxy);
    v->addWidget(test);
    v->addStretch();
    return page;
}

QWidget* CSysSetupDialog::BuildReceivePage() {
    // The receive settings come from LoadReceivePage with the service client and are kept whole
    // for SaveAll.
    m_receive = LoadReceivePage(m_frame.Context(), m_frame.Client());
    auto* page = new QWidget;
    m_receivePage = page;
    auto* v = new QVBoxLayout(page);
    m_forward = new QCheckBox(QStringLiteral("启用接收短信自动转发功能"), page);
    m_forwardAll = new QRadioButton(QStringLiteral("全部转发"), page);
    m_forwardOffline = new QRadioButton(QStringLiteral("离线转发"), page);
    m_forwardPhone = new QLineEdit(Q(m_receive.forwardPhone), page);
    m_respond = new QCheckBox(QStringLiteral("启用接收短信自动应答"), page);
    m_answer = new QPlainTextEdit(Q(m_receive.content), page);
    // forwardType maps 0 to off, 1 to forward all and 2 to forward when offline. For example, 2
    // checks the main box and the offline radio.
    m_forward->setChecked(m_receive.forwardType != 0);
    m_forwardAll->setChecked(m_receive.forwardType == 1);
    m_forwardOffline->setChecked(m_receive.forwardType == 2);
    m_respond->setChecked(m_receive.respond);
    v->addWidget(m_forward);
    auto* radios = new QHBoxLayout;
    radios->addWidget(m_forwardAll);
    radios->addWidget(m_forwardOffline);
    v->addLayout(radios);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("短信转发手机号码"), m_forwardPhone);
    v->addLayout(form);
    v->addWidget(m_respond);
    v->addWidget(m_answer);
    connect(m_forward, &QCheckBox::toggled, this, &CSysSetupDialog::UpdateForwardControls);
    // Runs once so the radios match the loaded state before the page-wide pass below reads
    // isEnabled.
    UpdateForwardControls();
    // Combining with isEnabled means this pass can only disable. It never re-enables the radios
    // that UpdateForwardControls turned off.
    for (QWidget* w : page->findChildren<QWidget*>()) w->setEnabled(w->isEnabled() && m_receive.enabled);
    return page;
}

void CSysSetupDialog::UpdateForwardControls() {
    const bool on = m_forward->isChecked();
    // Turning forwarding on with no radio checked picks forward-all, so the page never shows
    // forwarding on with no mode chosen.
    if (on && !m_forwardAll->isChecked() && !m_forwardOffline->isChecked()) m_forwardAll->setChecked(true);
    if (!on) {
        // Both radios cleared while forwarding is off.
        m_forwardAll->setAutoExclusive(false);
        m_forwardOffline->setAutoExclusive(false);
        m_forwardAll->setChecked(false);
        m_forwardOffline->setChecked(false);
        m_forwardAll->setAutoExclusive(true);
        m_forwardOffline->setAutoExclusive(true);
    }
    m_forwardAll->setEnabled(on);
    m_forwardOffline->setEnabled(on);
}

QWidget* CSysSetupDialog::BuildBirthdayPage() {
    const BirthdayPage p = LoadBirthdayPage(m_frame.Context());
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    m_sendBirthday = new QCheckBox(QStringLiteral("自动发送生日短信"), page);
    m_sendBirthday->setChecked(p.send);
    v->addWidget(m_sendBirthday);
    auto* form = new QFormLayout;
    // The loaded hour, minute and second build the starting time; only hours and minutes are
    // displayed.
    m_time = new QTimeEdit(QTime(p.hour, p.minute, p.second), page);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("发送时间"), m_time);
    v->addLayout(form);
    m_salutation = new QCheckBox(QStringLiteral("插入接收者称呼"), page);
    m_salutation->setChecked(p.salutation);
    v->addWidget(m_salutation);
    v->addWidget(new QLabel(QStringLiteral("发送内容"), page));
    m_birthdayText = new QPlainTextEdit(Q(p.text), page);
    v->addWidget(m_birthdayText);
    m_confirm = new QCheckBox(QStringLiteral("生日短信发送前提示确认"), page);
    m_confirm->setChecked(p.confirm);
    v->addWidget(m_confirm);
    connect(m_sendBirthday, &QCheckBox::toggled, this, &CSysSetupDialog::UpdateBirthdayControls);
    // Called once so the dependent controls start in step with the loaded send flag.
    UpdateBirthdayControls();
    return page;
}

void CSysSetupDialog::UpdateBirthdayControls() {
    const bool on = m_sendBirthday->isChecked();
    // These four controls follow the send checkbox; the "发送内容" label is not among them and stays
    // enabled.
    for (QWidget* w : {static_cast<QWidget*>(m_time), static_cast<QWidget*>(m_salutation),
                       static_cast<QWidget*>(m_birthdayText), static_cast<QWidget*>(m_confirm)})
        w->setEnabled(on);
}

ProxySettings CSysSetupDialog::ProxyFromControls() const {
    // Server and port are trimmed, but user and password are taken exactly as typed.
    return ProxySettings{m_useProxy->isChecked(), S(m_proxyServer->text().trimmed()), S(m_proxyPort->text().trimmed()),
                         S(m_proxyUser->text()), S(m_proxyPwd->text())};
}

// Tests what is on screen, so unsaved edits are tried before OK.
void CSysSetupDialog::OnTestProxy() { TestProxy(m_frame.Context(), m_frame.Ui(), ProxyFromControls()); }

bool CSysSetupDialog::SaveAll() {
    AppContext& ctx = m_frame.Context();
    UiPort& ui = m_frame.Ui();
    SystemParamPage sys;
    sys.backupBeforeClear = m_backupBeforeClear->isChecked();
    sys.autoRun = m_autoRun->isChecked();
    sys.insertSegmentInfo = m_segmentInfo->isChecked();
    sys.keepDays = m_keepDays->value();
    sys.checkNewVersion = m_checkVersion->isChecked();
    sys.signature = S(m_signature->text());
    // Front saves as 2 and end as 1, matching how BuildSystemPage reads the value.
    sys.signaturePosition = m_signFront->isChecked() ? 2 : 1;
    sys.soundOnIncoming = m_sound->isChecked();
    sys.autoSaveDb = m_autoSave->isChecked();
    sys.trayIcon = m_tray->isChecked();
    sys.useDomainName = m_domain->isChecked();
    // The autostart entry pairs the default autostart file with the running executable's path and
    // is handed to SaveSystemParamPage together with the page values.
    const AutostartEntry autostart{DefaultAutostartFile(), S(QCoreApplication::applicationFilePath())};
    if (!SaveSystemParamPage(ctx, ui, sys, autostart)) {
        // On failure the dialog switches to the page that failed and stays open. Pages saved
        // earlier in this sequence are not undone here.
        m_tabs->setCurrentIndex(0);
        return false;
    }
    BirthdayPage birthday;
    birthday.send = m_sendBirthday->isChecked();
    const QTime t = m_time->time();
    // An invalid time from the editor is stored as -1 in all three fields.
    birthday.hour = t.isValid() ? t.hour() : -1;
    birthday.minute = t.isValid() ? t.minute() : -1;
    birthday.second = t.isValid() ? t.second() : -1;
    birthday.salutation = m_salutation->isChecked();
    birthday.text = S(m_birthdayText->toPlainText());
    birthday.confirm = m_confirm->isChecked();
    if (!SaveBirthdayPage(ctx, ui, birthday)) {
        m_tabs->setCurrentIndex(3);
        return false;
    }
    // Starting from the loaded copy keeps the fields this page does not edit, such as enabled.
    ReceivePage receive = m_receive;
    // Off saves 0, on with the offline radio saves 2, and on otherwise saves 1. So on with neither
    // radio checked still saves as 1.
    receive.forwardType = !m_forward->isChecked() ? 0 : m_forwardOffline->isChecked() ? 2 : 1;
    receive.forwardPhone = S(m_forwardPhone->text().trimmed());
    receive.respond = m_respond->isChecked();
    receive.content = S(m_answer->toPlainText());
    // A receive page that is not enabled is skipped entirely, so its controls are never written
    // back.
    if (m_receive.enabled && !SaveReceivePage(ctx, m_frame.Client(), ui, receive)) {
        m_tabs->setCurrentIndex(2);
        return false;
    }
    const ProxySettings proxy = ProxyFromControls();
    // The proxy step runs last and has no failure path here. The settings are saved, then applied
    // to the service client, and SaveAll reports success.
    SaveProxySettings(ctx, proxy);
    ApplyProxySettings(proxy, m_frame.Client());
    return true;
}

void CSysSetupDialog::accept() {
    // The dialog closes only when every step of SaveAll got through.
    if (SaveAll()) QDialog::accept();
}

}  // namespace dovl

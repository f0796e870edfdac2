#include "CLoginView.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "CMainFrame.h"
#include "Skin.h"
#include "Updater.h"
#include "UiPort.h"
#include "app/AppContext.h"
#include "app/IniSettings.h"
#include "app/SystemOptions.h"

namespace dovl {

namespace {

// A text read as a floating-point number the way the C library's atof does: leading blanks,
// then the longest number; anything else (or nothing) is 0. Independent of the locale.
double LeadingNumber(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    double value = 0;
    const char* first = text.data() + i;
    if (*first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

// The characters that stand for a remembered password in the field. A private-use character:
// nobody types it, so what a paste or a drop adds to the field can be told apart from it.
constexpr QChar kMaskChar(0xE000);

// Draws a gull with spread wings centred at (x, y).
void DrawGull(QPainter& p, qreal x, qreal y, qreal span) {
    QPainterPath path;
    path.moveTo(x - span / 2, y);
    path.quadTo(x - span / 4, y - span / 3, x, y);
    path.quadTo(x + span / 4, y - span / 3, x + span / 2, y);
    path.quadTo(x + span / 4, y - span / 6, x, y + span / 12);
    path.quadTo(x - span / 4, y - span / 6, x - span / 2, y);
    p.drawPath(path);
}

}  // namespace

CLoginView::CLoginView(AppContext& ctx, ServiceClient& client, UiPort& ui, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_client(client), m_ui(ui) {
    const IniFile& setup = ctx.SetupIni();
    m_curVersion = QString::fromStdString(setup.GetString(kIniSection, "CurVersion", "0"));

    // The form: a light panel in the middle of the picture.
    auto* outer = new QGridLayout(this);
    outer->setRowStretch(0, 2);
    outer->setRowStretch(3, 3);
    outer->setColumnStretch(0, 1);
    outer->setColumnStretch(2, 1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("loginPanel"));
    panel->setStyleSheet(QStringLiteral(
        "#loginPanel { background: rgba(255,255,255,215); border: 1px solid #9db8e6; border-radius: 10px; }"));
    panel->setFixedWidth(360);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(28, 20, 28, 20);
    auto* title = new QLabel(QStringLiteral("鸥讯通"), panel);
    QFont titleFont = title->font();
    titleFont.setPixelSize(26);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: #1f4f9c;"));
    title->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(title);
    panelLayout->addSpacing(10);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setVerticalSpacing(10);
    m_account = new QLineEdit(QString::fromStdString(setup.GetString(kIniSection, "LastAccunt")), panel);
    m_user = new QLineEdit(QString::fromStdString(setup.GetString(kIniSection, "LastUser")), panel);
    m_password = new QLineEdit(panel);
    m_password->setEchoMode(QLineEdit::Password);
    m_account->setObjectName(QStringLiteral("account"));
    m_user->setObjectName(QStringLiteral("user"));
    m_password->setObjectName(QStringLiteral("password"));
    form->addRow(QStringLiteral("登陆账号"), m_account);
    form->addRow(QStringLiteral("用 户 名"), m_user);
    form->addRow(QStringLiteral("登陆密码"), m_password);
    m_remember = new QCheckBox(QStringLiteral("记住密码"), panel);
    form->addRow(QString(), m_remember);
    panelLayout->addLayout(form);
    panelLayout->addSpacing(6);
    m_login = new QPushButton(QStringLiteral("登  录"), panel);
    m_login->setDefault(true);
    m_login->setMinimumHeight(32);
    panelLayout->addWidget(m_login);
    outer->addWidget(panel, 1, 1);

    // The three note lines of the branding.
    auto* notes = new QWidget(this);
    auto* notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 12, 0, 0);
    const std::string* introText[3] = {&ctx.Branding().Login_Intro1, &ctx.Branding().Login_Intro2,
                                       &ctx.Branding().Login_Intro3};
    for (int i = 0; i < 3; ++i) {
        m_intro[i] = new QLabel(QString::fromStdString(*introText[i]), notes);
        m_intro[i]->setTextFormat(Qt::PlainText);
        m_intro[i]->setWordWrap(true);
        m_intro[i]->setStyleSheet(QStringLiteral("color: #23395d;"));
        notesLayout->addWidget(m_intro[i]);
    }
    notes->setFixedWidth(520);
    outer->addWidget(notes, 2, 0, 1, 3, Qt::AlignHCenter | Qt::AlignTop);

    connect(m_login, &QPushButton::clicked, this, &CLoginView::OnLogin);
    // Enter in any field logs in, as the form's default button does; in the account field the
    // remembered password is looked up first.
    connect(m_password, &QLineEdit::returnPressed, this, &CLoginView::OnLogin);
    connect(m_user, &QLineEdit::returnPressed, this, &CLoginView::OnLogin);
    connect(m_account, &QLineEdit::returnPressed, this, [this] {
        FillRememberedPassword();
        OnLogin();
    });
    connect(m_account, &QLineEdit::editingFinished, this, &CLoginView::FillRememberedPassword);
    // A pasted or dropped text replaces the stored hash; only what the person added stays.
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_holdsHash) return;
        DropStoredHash();
        QString typed = text;
        typed.remove(kMaskChar);
        m_password->setText(typed);
    });
    // The stored hash is only meaningful with the box checked; unchecking asks for the password.
    connect(m_remember, &QCheckBox::toggled, this, [this](bool on) {
        if (!on && m_holdsHash) {
            DropStoredHash();
            m_password->clear();
        }
    });
    m_password->installEventFilter(this);
}

void CLoginView::OnInitialUpdate() {
    LoadSystemOptions(m_ctx.db, m_ctx.options);

    // A newer version announced by the service: the notice, then the updater.
    if (LeadingNumber(m_ctx.Branding().Software_Ver) > LeadingNumber(m_curVersion.toStdString())) {
        m_ui.TimedNotice("鸥讯通，有新版本，正在更新，请稍后！", "提示", kUpdateNoticeMs);
        if (StartUpdater(m_ctx, m_ui)) {
            emit exitRequested();
            return;
        }
    }

    m_account->setMaxLength(kAccountMax);
    m_user->setMaxLength(kUserMax);
    m_password->setMaxLength(kPasswordMax);
    FillRememberedPassword();
    FocusFirstEmptyField();
}

void CLoginView::FocusFirstEmptyField() {
    for (QLineEdit* field : {m_account, m_user, m_password}) {
        if (field->text().isEmpty()) {
            field->setFocus();
            return;
        }
    }
    m_password->setFocus();
    m_password->selectAll();
}

void CLoginView::FillRememberedPassword() {
    std::string hash;
    LoginFlow flow(m_ctx, m_client, m_ui);
    const std::string account = m_account->text().trimmed().toStdString();
    if (!account.empty() && flow.RememberedPassword(account, hash)) {
        SetStoredHash(QString::fromStdString(hash));
        m_remember->setChecked(true);
    } else if (m_holdsHash) {
        // The hash belonged to the previous account; a typed password is kept.
        DropStoredHash();
        m_password->clear();
    }
}

void CLoginView::SetStoredHash(const QString& hash) {
    m_storedHash = hash;
    m_holdsHash = true;
    // A fixed number of dots: the field does not show how long the stored form is.
    m_password->setText(QString(kMaskLength, kMaskChar));
}

void CLoginView::DropStoredHash() {
    m_holdsHash = false;
    m_storedHash.clear();
}

bool CLoginView::eventFilter(QObject* watched, QEvent* event) {
    // The first key that edits a field holding the stored hash starts a new password.
    if (watched == m_password && m_holdsHash && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool edits = !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        const bool submits = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Tab;
        if (edits && !submits) {
            DropStoredHash();
            m_password->clear();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CLoginView::OnLogin() {
    if (!m_login->isEnabled()) return;  // a login is already running
    LoginInput input;
    input.account = m_account->text().trimmed().toStdString();
    input.user = m_user->text().trimmed().toStdString();
    input.password = (m_holdsHash ? m_storedHash : m_password->text()).toStdString();
    input.remember = m_remember->isChecked();

    m_login->setEnabled(false);
    LoginFlow flow(m_ctx, m_client, m_ui);
    const LoginResult result = flow.Run(input);
    m_login->setEnabled(true);

    // With the box checked the field keeps the hash that was sent, so the next login sends it unchanged.
    if ((result == LoginResult::Online || result == LoginResult::OfflineLocal) && input.remember &&
        input.password.size() == static_cast<size_t>(kHashLength))
        SetStoredHash(QString::fromStdString(input.password));
    emit loginFinished(result);
}

void CLoginView::paintEvent(QPaintEvent*) {
    // The background picture: sky, sea and gulls; a warmer evening scene for the re-brandings
    // outside the first three variants.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool core = CMainFrame::CoreBranding(m_ctx);
    const QRectF r = rect();
    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    if (core) {
        sky.setColorAt(0, QColor(120, 170, 235));
        sky.setColorAt(0.55, Skin::DialogColor());
        sky.setColorAt(1, QColor(240, 246, 255));
    } else {
        sky.setColorAt(0, QColor(245, 180, 120));
        sky.setColorAt(0.55, QColor(252, 226, 196));
        sky.setColorAt(1, QColor(255, 245, 232));
    }
    p.fillRect(r, sky);

    // Three bands of sea, drawn back to front.
    const QColor sea = core ? QColor(70, 130, 210) : QColor(80, 150, 170);
    for (int band = 0; band < 3; ++band) {
        QPainterPath wave;
        const qreal base = r.height() * (0.78 + band * 0.07);
        const qreal amp = 8 + band * 3;
        wave.moveTo(0, base);
        const int steps = 8;
        for (int i = 0; i < steps; ++i) {
            const qreal x0 = r.width() * i / steps;
            const qreal x1 = r.width() * (i + 0.5) / steps;
            const qreal x2 = r.width() * (i + 1) / steps;
            wave.quadTo(x1, base + ((i + band) % 2 ? amp : -amp), x2, base);
            Q_UNUSED(x0);
        }
        wave.lineTo(r.width(), r.height());
        wave.lineTo(0, r.height());
        wave.closeSubpath();
        QColor c = sea;
        c.setAlpha(70 + band * 50);
        p.fillPath(wave, c);
    }

    // Gulls.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 230));
    DrawGull(p, r.width() * 0.14, r.height() * 0.16, 60);
    DrawGull(p, r.width() * 0.22, r.height() * 0.24, 36);
    p.setBrush(QColor(255, 255, 255, 170));
    DrawGull(p, r.width() * 0.84, r.height() * 0.12, 44);
}

}  // namespace dovl

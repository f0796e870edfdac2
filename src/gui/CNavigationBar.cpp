/*
 * Builds the navigation bar as a tool box of three panes: a flat tree with one item per layout in
 * kTreeOrder, then two link panes that SetBranding refills. Clicking an enabled item, or
 * ChooseItem, strips the "(new)" suffix and emits layoutChosen. ShowCurrent and OnSessionChanged
 * only move the tree's current item and emit nothing. Every lookup goes through m_items, so a kind
 * missing from it makes each method do nothing. The link panes stay empty until SetBranding runs.
 */
#include "CNavigationBar.h"

#include <QHeaderView>
#include <QLabel>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GuiIcons.h"
#include "Links.h"
#include "app/BrandingInfo.h"

namespace dovl {

namespace {

// The glyph and color arrays in the constructor are indexed in this same order, so all three must
// keep six entries.
constexpr ViewKind kTreeOrder[] = {ViewKind::Send, ViewKind::Contacts, ViewKind::Records,
                                   ViewKind::Reminders, ViewKind::Phrases, ViewKind::Talk};
// Each item stores its ViewKind as an int under this role, and OnItemClicked reads it back from
// the same role.
constexpr int kKindRole = Qt::UserRole + 1;

// Deletes each item together with its widget; takeAt(0) returns null once the layout is empty.
// Repeated SetBranding calls therefore replace links rather than stacking them.
void ClearLayout(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// One link line of a pane; links the branding does not accept as web links are left out.
void AddLink(QVBoxLayout* layout, const QString& caption, const std::string& url, bool mail = false) {
    // A rejected link adds nothing, so a pane's count stays zero when every link fails, which
    // SetBranding checks.
    if (!IsOpenableLink(url, mail)) return;
    // The href is only "#": the lambda keeps the real url, and the tool tip shows it. The caption
    // is escaped so any markup in it stays plain text.
    auto* label = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(caption.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setToolTip(QString::fromStdString(url));
    label->setCursor(Qt::PointingHandCursor);
    // With the label as context, the connection ends when ClearLayout deletes the label.
    QObject::connect(label, &QLabel::linkActivated, label, [url, mail] { OpenLink(url, mail); });
    layout->addWidget(label);
}

}  // namespace

CNavigationBar::CNavigationBar(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(150);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_box = new QToolBox(this);
    layout->addWidget(m_box);

    m_tree = new QTreeWidget(m_box);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setIndentation(4);
    const QColor colors[] = {QColor(60, 130, 220), QColor(60, 170, 110), QColor(220, 140, 40),
                             QColor(200, 80, 90), QColor(120, 100, 200), QColor(40, 160, 180)};
    const char* glyphs[] = {"发", "名", "录", "醒", "语", "互"};
    int i = 0;
    for (ViewKind kind : kTreeOrder) {
        auto* item = new QTreeWidgetItem(m_tree, QStringList(ViewCaption(kind)));
        item->setData(0, kKindRole, static_cast<int>(kind));
        item->setIcon(0, GlyphIcon(QString::fromUtf8(glyphs[i]), colors[i], 24));
        // i advances once per item, so glyphs[i] and colors[i] follow kTreeOrder.
        ++i;
        item->setSizeHint(0, QSize(0, 32));
        m_items.insert(kind, item);
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnItemClicked(item); });
    // Panes get indexes in the order they are added: menu 0 (kMenuPane), consult 1, demo 2.
    m_box->addItem(m_tree, QStringLiteral("短信菜单"));
    m_box->addItem(MakeLinkPane(m_consultLayout), QStringLiteral("业务咨询"));
    m_box->addItem(MakeLinkPane(m_demoLayout), QStringLiteral("在线演示"));
    // currentChanged fires only on a change, so ChoosePane(0) while pane 0 already shows emits no
    // menuPaneChosen.
    connect(m_box, &QToolBox::currentChanged, this, [this](int index) {
        if (index == kMenuPane) emit menuPaneChosen();
    });
}

// The inner layout is handed back through the reference into the member. The trailing stretch
// keeps the links packed at the top.
QWidget* CNavigationBar::MakeLinkPane(QVBoxLayout*& layout) {
    auto* pane = new QWidget(m_box);
    auto* outer = new QVBoxLayout(pane);
    layout = new QVBoxLayout;
    layout->setSpacing(8);
    outer->addLayout(layout);
    outer->addStretch(1);
    return pane;
}

void CNavigationBar::SetBranding(const BrandingInfo& b) {
    ClearLayout(m_consultLayout);
    AddLink(m_consultLayout, QStringLiteral("购买指南"), b.Online_BuyGuide);
    AddLink(m_consultLayout, QStringLiteral("在线购买"), b.Online_Purchase);
    AddLink(m_consultLayout, QStringLiteral("应用案例"), b.Online_Example);
    AddLink(m_consultLayout, QStringLiteral("常见问题"), b.Online_FAQ);
    AddLink(m_consultLayout, QStringLiteral("在线客服"), b.Online_QQ_Page);
    AddLink(m_consultLayout, QStringLiteral("联系我们"), b.Online_ContactUs);
    // This fallback label is itself removed by the next ClearLayout.
    if (m_consultLayout->count() == 0) m_consultLayout->addWidget(new QLabel(QStringLiteral("暂无咨询链接")));

    ClearLayout(m_demoLayout);
    AddLink(m_demoLayout, QStringLiteral("观看在线演示"), b.Online_Example);
    AddLink(m_demoLayout, QStringLiteral("访问企业网站"), b.Help_WebSite);
    if (m_demoLayout->count() == 0) m_demoLayout->addWidget(new QLabel(QStringLiteral("暂无在线演示")));
}

void CNavigationBar::MarkNew(ViewKind kind) {
    QTreeWidgetItem* item = m_items.value(kind);
    if (!item) return;
    const QString text = item->text(0);
    // A caption "X" becomes "X(new)", and a second MarkNew leaves it unchanged.
    if (!text.endsWith(kNewSuffix)) item->setText(0, text + kNewSuffix);
}

void CNavigationBar::ClearNew(ViewKind kind) {
    QTreeWidgetItem* item = m_items.value(kind);
    if (!item) return;
    const QString text = item->text(0);
    // chopped drops the suffix's five characters.
    if (text.endsWith(kNewSuffix)) item->setText(0, text.chopped(kNewSuffix.size()));
}

bool CNavigationBar::ChooseItem(ViewKind kind) {
    QTreeWidgetItem* item = m_items.value(kind);
    // Returns false without changing the current item, the same rule OnItemClicked applies.
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return false;
    m_tree->setCurrentItem(item);
    OnItemClicked(item);
    return true;
}

void CNavigationBar::OnItemClicked(QTreeWidgetItem* item) {
    // A disabled item therefore never emits layoutChosen, whether it is clicked or chosen.
    if (!item || !(item->flags() & Qt::ItemIsEnabled)) return;
    const auto kind = static_cast<ViewKind>(item->data(0, kKindRole).toInt());
    QString text = item->text(0);
    if (text.endsWith(kNewSuffix)) item->setText(0, text.chopped(kNewSuffix.size()));
    emit layoutChosen(kind);
}

QString CNavigationBar::ItemText(ViewKind kind) const {
    QTreeWidgetItem* item = m_items.value(kind);
    return item ? item->text(0) : QString();
}

void CNavigationBar::SetItemEnabled(ViewKind kind, bool enabled) {
    QTreeWidgetItem* item = m_items.value(kind);
    if (!item) return;
    // Only the ItemIsEnabled bit changes; the item's other flags are kept.
    item->setFlags(enabled ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
    item->setToolTip(0, enabled ? QString() : QStringLiteral("该功能尚未开放"));
}

bool CNavigationBar::IsItemEnabled(ViewKind kind) const {
    QTreeWidgetItem* item = m_items.value(kind);
    return item && (item->flags() & Qt::ItemIsEnabled);
}

void CNavigationBar::ChoosePane(int index) { m_box->setCurrentIndex(index); }

int CNavigationBar::CurrentPane() const { return m_box->currentIndex(); }

void CNavigationBar::ShowCurrent(ViewKind kind) {
    // setCurrentItem does not emit itemClicked, so no layout is requested.
    if (QTreeWidgetItem* item = m_items.value(kind); item && m_tree->currentItem() != item) m_tree->setCurrentItem(item);
}

void CNavigationBar::OnSessionChanged() {
    // Leaves any "(new)" suffix on the item and emits nothing.
    if (QTreeWidgetItem* send = m_items.value(ViewKind::Send)) m_tree->setCurrentItem(send);
}

}  // namespace dovl

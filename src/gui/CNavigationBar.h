#pragma once
// The navigation bar on the left of the main window: the pane "短信菜单" with the tree of
// layouts, the pane "业务咨询" with the branding's links and the pane "在线演示". An item's
// caption gains "(new)" while unseen replies or records wait; choosing it removes the suffix.
#include <QMap>
#include <QWidget>

#include "ViewKind.h"

class QToolBox;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace dovl {

struct BrandingInfo;

class CNavigationBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMenuPane = 0;
    static constexpr int kConsultPane = 1;
    static constexpr int kDemoPane = 2;
    static inline const QString kNewSuffix = QStringLiteral("(new)");

    explicit CNavigationBar(QWidget* parent = nullptr);

    // Fills the link panes from the branding record.
    void SetBranding(const BrandingInfo& branding);

    // Marks an item as having unseen data (adds "(new)" once).
    void MarkNew(ViewKind kind);
    // Removes the mark without choosing the item (the unseen data was seen elsewhere).
    void ClearNew(ViewKind kind);
    // Acts as a click on the item: removes the suffix and asks for its layout. False when the
    // item does not exist or is disabled.
    bool ChooseItem(ViewKind kind);
    QString ItemText(ViewKind kind) const;
    void SetItemEnabled(ViewKind kind, bool enabled);
    bool IsItemEnabled(ViewKind kind) const;

    // Shows a pane as the person would by clicking its header.
    void ChoosePane(int index);
    int CurrentPane() const;

    // Shows `kind` as the current item without asking for its layout: the frame switched to it
    // by another way (the reply pop-up, a screen handing over to another).
    void ShowCurrent(ViewKind kind);

    // The session changed (after a login): the tree shows "短信发送" as current.
    void OnSessionChanged();

    QTreeWidget* Tree() const { return m_tree; }

signals:
    void layoutChosen(ViewKind kind);
    void menuPaneChosen();

private:
    void OnItemClicked(QTreeWidgetItem* item);
    QWidget* MakeLinkPane(QVBoxLayout*& layout);

    QToolBox* m_box;
    QTreeWidget* m_tree;
    QMap<ViewKind, QTreeWidgetItem*> m_items;
    QVBoxLayout* m_consultLayout = nullptr;
    QVBoxLayout* m_demoLayout = nullptr;
};

}  // namespace dovl

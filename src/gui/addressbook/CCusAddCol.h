#pragma once
// The column editor: "列显示名称", "列显示宽度" and "隐藏列", to add a custom column (caption
// "增加自定义列") or modify a definition ("修改自定义列", "修改系统默认列"). A system column's name
// is read-only. OK hands the values to the core, which judges them and shows the outcome; the
// editor closes when the change was made.
#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace dovl {

class AppContext;
class UiPort;
struct ColumnDefinition;

class CCusAddCol : public QDialog {
    Q_OBJECT
public:
    enum Mode { kAdd = 1, kModify = 2 };
    static constexpr int kDefaultWidth = 100;

    // Add mode (a new custom column).
    CCusAddCol(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);
    // Modify mode for an existing definition.
    CCusAddCol(AppContext& ctx, UiPort& ui, const ColumnDefinition& column, QWidget* parent = nullptr);

    void OnOK();

    QLineEdit* NameEdit() const { return m_name; }
    QSpinBox* WidthBox() const { return m_width; }
    QCheckBox* HiddenCheck() const { return m_hidden; }

private:
    void Build();

    AppContext& m_ctx;
    UiPort& m_ui;
    Mode m_mode = kAdd;
    std::string m_oldName;
    QLineEdit* m_name = nullptr;
    QSpinBox* m_width = nullptr;
    QCheckBox* m_hidden = nullptr;
};

}  // namespace dovl

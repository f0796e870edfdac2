#pragma once
// The contact dialog: add a contact to a folder (caption "新增名片") or modify one by its number
// (caption "修改名片"). Fields 姓名, 称呼, 手机号码, 性别, 状态, 生日 (may stay without a date),
// 备注 and the grid "自定义信息" with one row per custom column. OK hands the input to the
// contact editor of the core, which checks it, shows any refusal and writes the row; the dialog
// closes only when the row was written.
#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace dovl {

class AppContext;
class UiPort;
struct ContactInput;

class CAddCardDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { kAdd = 1, kModify = 2 };
    static constexpr int kNameMax = 14;
    static constexpr int kSalutationMax = 10;
    static constexpr int kNumberMax = 12;
    static constexpr int kRemarkMax = 400;

    // Add mode: `folder` is the target folder. Modify mode: `number` names the contact.
    CAddCardDialog(AppContext& ctx, UiPort& ui, Mode mode, int folder, const std::string& number,
                   QWidget* parent = nullptr);

    // The OK button: writes the contact; accepts the dialog when it was written.
    void OnOK();

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* SalutationEdit() const { return m_salutation; }
    QLineEdit* NumberEdit() const { return m_number; }
    QComboBox* SexCombo() const { return m_sex; }
    QComboBox* StatusCombo() const { return m_status; }
    QCheckBox* BirthdayCheck() const { return m_hasBirthday; }
    QDateEdit* BirthdayEdit() const { return m_birthday; }
    QPlainTextEdit* RemarkEdit() const { return m_remark; }
    QTableWidget* CustomGrid() const { return m_custom; }

private:
    void Load();
    ContactInput Input() const;

    AppContext& m_ctx;
    UiPort& m_ui;
    Mode m_mode;
    int m_folder;
    std::string m_oldNumber;

    QLineEdit* m_name;
    QLineEdit* m_salutation;
    QLineEdit* m_number;
    QComboBox* m_sex;
    QComboBox* m_status;
    QCheckBox* m_hasBirthday;
    QDateEdit* m_birthday;
    QPlainTextEdit* m_remark;
    QTableWidget* m_custom;
};

}  // namespace dovl

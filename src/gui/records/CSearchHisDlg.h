#pragma once
// "名片高级搜索": a condition over the contact columns for the address book. Either search button
// builds the condition in the core (which refuses an empty one) and closes the dialog with the
// chosen scope.
#include <QDialog>

#include "records/ContactSearch.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dovl {

class AppContext;
class UiPort;

class CSearchHisDlg : public QDialog {
    Q_OBJECT
public:
    CSearchHisDlg(AppContext& ctx, UiPort& ui, QWidget* parent = nullptr);

    // After Accepted: the condition, and whether "查找当前目录" was chosen.
    const ContactCondition& Condition() const { return m_condition; }
    bool CurrentFolderOnly() const { return m_currentFolder; }
    // The input as the fields hold it.
    ContactSearchInput Input() const;

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* SalutationEdit() const { return m_salutation; }
    QLineEdit* NumberEdit() const { return m_number; }
    QComboBox* SexCombo() const { return m_sex; }
    QComboBox* StatusCombo() const { return m_status; }
    QCheckBox* BirthdayCheck() const { return m_hasBirthday; }
    QDateEdit* BirthdayEdit() const { return m_birthday; }
    QLineEdit* RemarkEdit() const { return m_remark; }
    QComboBox* CustomColumnCombo() const { return m_customColumn; }
    QLineEdit* CustomTextEdit() const { return m_customText; }
    QRadioButton* MatchAnyButton() const { return m_any; }
    QPushButton* AllFoldersButton() const { return m_allFolders; }
    QPushButton* CurrentFolderButton() const { return m_thisFolder; }

private:
    void Search(bool currentFolder);

    AppContext& m_ctx;
    UiPort& m_ui;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_salutation = nullptr;
    QLineEdit* m_number = nullptr;
    QComboBox* m_sex = nullptr;
    QComboBox* m_status = nullptr;
    QCheckBox* m_hasBirthday = nullptr;
    QDateEdit* m_birthday = nullptr;
    QLineEdit* m_remark = nullptr;
    QComboBox* m_customColumn = nullptr;
    QLineEdit* m_customText = nullptr;
    QRadioButton* m_all = nullptr;
    QRadioButton* m_any = nullptr;
    QPushButton* m_allFolders = nullptr;
    QPushButton* m_thisFolder = nullptr;
    ContactCondition m_condition;
    bool m_currentFolder = false;
};

}  // namespace dovl

#pragma once
// Sub-account management ("用户管理") and the password change ("修改密码"). An administrator
// sees the account's details and its users with their balances and signatures, adds and
// deletes users, resets a user's password, moves balance to a user and back, changes a user's
// signature and renames his own user. Every user may change his own password. All changes are
// made at the service; the local 帐号表 mirrors only the logged-in user's password and name.
//
// Every request is made only while the session is online; offline an action stops after its
// local checks. Passwords cross the wire only as their hash, names always encoded.
#include <functional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// The 64 characters a reset password is drawn from ("_" stands at both ends).
inline constexpr const char kResetPasswordAlphabet[] =
    "_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
inline constexpr int kResetPasswordLength = 6;

// The refusal texts of the user-name rule when adding a user.
inline constexpr const char* kAddNameTooShort = "子帐户名称不能少于5位!";
// The same rule when renaming the administrator.
inline constexpr const char* kRenameTooShort = "帐户名称不能少于5位!";
inline constexpr const char* kNameMix = "帐户名称必须是字母和数字的组合!";
inline constexpr const char* kRenameAdmin = "帐户名称不能再使用admin!";
inline constexpr const char* kPasswordTooShort = "密码长度不能少于6位!";
inline constexpr const char* kPasswordMix = "密码必须是字母和数字的组合!";
inline constexpr const char* kPasswordMismatch = "密码输入错误,请确保密码与确认密码完全相符!";
inline constexpr const char* kBadAllotCount = "请输入正确的分配数量!";

// The user-name rule: at least 5 characters after trimming, with at least one ASCII digit and
// one ASCII letter. Returns the refusal text, or "" when the name passes. `rename` picks the
// rename texts, and refuses "admin" in every letter case.
std::string CheckUserName(const std::string& name, bool rename);
// The password rule: at least 6 characters after trimming, with the same mix; then the
// confirmation, equal after trimming. The refusal text, or "".
std::string CheckNewPassword(const std::string& password, const std::string& confirm);

// A reset password: 6 characters drawn uniformly from kResetPasswordAlphabet by the system's
// cryptographic generator. Empty when the generator fails.
std::string NewResetPassword();

// The count of a distribution as typed: a whole number from 1 to 2147483647, nothing else
// (no sign, no blanks inside). False for zero, negatives, overflow and other text.
bool ParseAllotCount(const std::string& text, int& count);

struct SignNameEntry {
    std::string text;
    std::string id;
};

struct SubAccountRow {
    std::string name;
    std::string kind;       // "管理员(不能删除)" or "普通用户"
    long long balance = 0;
    std::string signId;     // the service's SignNameID ("" for the administrator's row)
    std::string signText;   // the signature shown
    bool admin = false;     // the logged-in administrator's own row (the first)
};

// The statics of the manager: the labels with their values.
struct AccountDetails {
    std::string userName, addr, contact, phone, email;  // "用户名称：" ... as shown
    std::string account;                                 // "用户帐号：" + Account
    std::string total, unused;                           // "可授权用户数：", "未授权用户数："
};

struct AddUserInput {
    std::string name;
    int signIndex = -1;  // into Signs(); -1 when none is chosen
    std::string password, confirm;
};

// The manager's data and actions, one instance per open dialog.
class SubAccounts {
public:
    SubAccounts(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // Opening: the administrator's row, then (online) "GetUserInfo.asp" and "GetSignNames.asp".
    // True when the service's user list was read.
    bool Open();

    const AccountDetails& Details() const { return m_details; }
    const std::vector<SubAccountRow>& Rows() const { return m_rows; }
    const std::vector<SignNameEntry>& Signs() const { return m_signs; }
    int UnusedPlaces() const { return m_unused; }
    // "短信分配" and "添加用户" are open only to the rights 3 and 4.
    bool CanDistribute() const;

    // "删除用户" on row `row` (-1: none selected). True when the user was deleted.
    bool Delete(int row);
    // "恢复初始密码": the new password on success, else "".
    std::string ResetPassword(int row);
    // "添加用户" before the dialog opens: false (with its message) when no place is left.
    bool CanAdd();
    // The add dialog's OK: the checks in order, then "AddAccount.asp"; on success the row is
    // added and a place used. False keeps the dialog open.
    bool Add(const AddUserInput& input);
    // The names the distribution dialog offers (without the administrator's own row when
    // RightType is 1).
    std::vector<std::string> AllotUsers() const;
    // The distribution dialog's OK. True closes it (the balance was moved).
    bool Allot(const std::string& user, const std::string& countText, bool increase);
    // A signature chosen in the list: "ChangeSignName.asp"; the row changes on success only.
    bool ChangeSign(int row, int signIndex);
    // The administrator's row follows a rename made through RenameAdminUser.
    void RenameOwnRow(const std::string& newName);

    // Called after a delete or distribution changed the balance; unset, the balance is fetched
    // here (a window sets it so its balance pane follows).
    std::function<void()> refreshBalance;

private:
    void BalanceChanged();
    bool Online() const;
    std::string RightParam() const;

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    AccountDetails m_details;
    std::vector<SubAccountRow> m_rows;
    std::vector<SignNameEntry> m_signs;
    int m_unused = 0;
};

enum class DialogOutcome { StayOpen, Close };

// "修改密码" of the logged-in user: the new-password rule and confirmation, the old password
// against the session's hash, then "ModifyAccount.asp"; on success the local row and the
// session take the new hash. Validation failures keep the dialog open; after the request it
// closes whatever the answer. *changed tells whether the service took the new password.
DialogOutcome ChangeOwnPassword(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& oldPassword,
                                const std::string& newPassword, const std::string& confirm, bool* changed = nullptr);

// "修改管理员帐户": the name rule, then "ModifyAccountName.asp"; on success the local row and,
// when the old name is the session's, the session take the new name. `newNameOut` receives
// the trimmed new name on success.
DialogOutcome RenameAdminUser(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& oldName,
                              const std::string& newName, std::string* newNameOut = nullptr);

}  // namespace dovl

/*
 * Carries out the user-management and password dialogs against the service. SubAccounts::Open
 * fills the row list, the signature list and the detail labels. Each later action (Delete,
 * ResetPassword, Add, Allot, ChangeSign) first runs its local checks and then sends one page
 * request through Request. Only when the service answers with ErrorNum 0 does it edit those cached
 * rows and the free-place count in place; nothing is reloaded. The free functions check names and
 * passwords, draw reset passwords and parse counts, and ChangeOwnPassword and RenameAdminUser work
 * on the session directly and update the local 帐号表 row.
 */
#include "admin/SubAccounts.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "app/IniSettings.h"
#include "platform/Hash.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"
#include "session/SessionKeeper.h"

namespace dovl {
namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kAdminKind = "管理员(不能删除)";
constexpr const char* kUserKind = "普通用户";

// Strips spaces, tabs and line ends from both ends, and an all-blank string gives "". Example: "
// ab12 \n" becomes "ab12".
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Only ASCII counts: "用户123" has digits but no ASCII letter, so it fails.
bool HasDigitAndLetter(const std::string& s) {
    bool digit = false, letter = false;
    for (char c : s) {
        digit = digit || IsAsciiDigit(c);
        letter = letter || IsAsciiLetter(c);
    }
    return digit && letter;
}

// Folds ASCII letters only, which is enough to make every letter case of "admin" compare equal to
// the lowercase word.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void Notice(UiPort& ui, const std::string& text) { ui.MessageBox(text, kCaption, MsgIcon::Information); }

// Encodes a name for a parameter; a name GBK cannot carry is refused with the reason shown.
bool Encode(UiPort& ui, const std::string& text, std::string& out) {
    std::string why;
    if (TryEncodeParamValue(text, out, &why)) return true;
    Notice(ui, "服务器操作失败，原因[" + why + "]!");
    return false;
}

// One page request; true when its ErrorNum is "0". A refusal shows the service's reason.
bool Request(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& page, const std::string& params,
             std::string* replyOut = nullptr) {
    std::string reply;
    // The page is appended to the session's current server address. The raw reply is copied out
    // before the check, so a caller can read it even when the service refused.
    client.Get(ctx.session.CurServer + page, params, reply);
    if (replyOut) *replyOut = reply;
    return CheckReply(reply, true, &ctx.session.LastErrorText, &ui);
}

// Formats a signed count for a query: -50 becomes "-50", which is how Allot sends a take-back.
std::string Number(long long n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", n);
    return buf;
}

}  // namespace

// The checks run in order and stop at the first refusal: the length of the trimmed name in UTF-16
// units, then "admin" (rename only), then the digit-letter mix. Example: "ab12" is too short.
// "Admin" passes the length but is refused as a rename, while as a new user it fails the mix.
std::string CheckUserName(const std::string& name, bool rename) {
    const std::string t = Trim(name);
    if (Utf16Length(t) < 5) return rename ? kRenameTooShort : kAddNameTooShort;
    // Every letter case of "admin" is refused for the administrator's new name.
    if (rename && Lower(t) == "admin") return kRenameAdmin;
    if (!HasDigitAndLetter(t)) return kNameMix;
    return {};
}

// The confirmation is compared after trimming both, so "abc123 " matches "abc123". Length and mix
// run first, so a mismatch is reported only for a password that passes them.
std::string CheckNewPassword(const std::string& password, const std::string& confirm) {
    const std::string t = Trim(password);
    if (Utf16Length(t) < 6) return kPasswordTooShort;
    if (!HasDigitAndLetter(t)) return kPasswordMix;
    if (t != Trim(confirm)) return kPasswordMismatch;
    return {};
}

std::string NewResetPassword() {
    unsigned char bytes[kResetPasswordLength];
    // A failing generator gives "", and ResetPassword treats that as a failure before anything is
    // sent.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    // Positions 0 and 63 of the alphabet both hold "_", so that character comes up with odds 2/64,
    // against 1/64 for each other character.
    std::string out;
    // 256 is a multiple of 64: the low six bits of each byte pick a character without bias.
    for (unsigned char b : bytes) out += kResetPasswordAlphabet[b & 63];
    return out;
}

// Digits only, so "+5", "-5" and "1 2" fail, and "0" or "000" fail at the v <= 0 check. The limit
// is checked after each digit: "2147483648" fails at its last digit, and v, a long long, never
// overflows.
bool ParseAllotCount(const std::string& text, int& count) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    long long v = 0;
    for (char c : t) {
        if (!IsAsciiDigit(c)) return false;
        v = v * 10 + (c - '0');
        if (v > INT_MAX) return false;
    }
    if (v <= 0) return false;
    count = static_cast<int>(v);
    return true;
}

// ---------------------------------------------------------------- the manager

SubAccounts::SubAccounts(AppContext& ctx, ServiceClient& client, UiPort& ui) : m_ctx(ctx), m_client(client), m_ui(ui) {}

bool SubAccounts::Online() const { return m_ctx.session.Online; }

// Any RightType other than 1 sends "&RightType=0".
std::string SubAccounts::RightParam() const { return m_ctx.session.RightType == 1 ? "&RightType=1" : "&RightType=0"; }

bool SubAccounts::CanDistribute() const { return m_ctx.session.CurRight == 3 || m_ctx.session.CurRight == 4; }

// The lists and labels are reset before the online check. An offline open therefore shows only
// bare labels and the administrator's row (the session's user name, stock and signature text, with
// no signId), and returns false.
bool SubAccounts::Open() {
    const SessionInfo& s = m_ctx.session;
    m_rows.clear();
    m_signs.clear();
    m_rows.push_back({s.UserName, kAdminKind, s.SMSStock, {}, s.CurSign, true});
    m_details = AccountDetails{};
    m_details.account = "用户帐号：" + s.Account;
    m_details.userName = "用户名称：";
    m_details.addr = "地址：";
    m_details.contact = "联系人：";
    m_details.phone = "联系电话：";
    m_details.email = "邮箱：";
    m_details.total = "可授权用户数：";
    m_details.unused = "未授权用户数：";
    m_unused = 0;
    if (!Online()) return false;

    const std::string params = "ActiveID=" + s.ActiveID + RightParam();
    std::string info;
    m_client.Get(s.CurServer + "GetUserInfo.asp", params, info);
    // A failed user-info request is shown to the person and ends the open with the reset state.
    // The signature request is made only after this one succeeds.
    if (!CheckReply(info, true, &m_ctx.session.LastErrorText, &m_ui)) return false;
    std::string signs;
    m_client.Get(s.CurServer + "GetSignNames.asp", params, signs);
    // The signature list is optional. A reply that CheckReply rejects is not shown, since no
    // UiPort is given, and it leaves m_signs empty, so the rows just get no signature text.
    if (CheckReply(signs, false, &m_ctx.session.LastErrorText, nullptr)) {
        XmlReply x(signs);
        if (x.FindChild("rsSignName") && x.EnterChild()) {
            while (x.FindChild("SignNameItem")) {
                SignNameEntry e;
                e.text = x.ChildText();
                if (x.EnterChild()) {
                    e.id = x.Attribute("ID");
                    x.LeaveToParent();
                }
                m_signs.push_back(std::move(e));
            }
        }
    }

    // The labels get the raw field text, and m_unused takes the number parsed from the same text.
    // Add and Delete later count that number down and up.
    m_details.total += ReplyField(info, "TotalAccounts");
    const std::string unused = ReplyField(info, "UnusedAccounts");
    m_details.unused += unused;
    m_unused = TextToInt(unused);
    m_details.userName += ReplyField(info, "UserName");
    m_details.addr += ReplyField(info, "Addr");
    m_details.contact += ReplyField(info, "Contact");
    m_details.phone += ReplyField(info, "Phone");
    m_details.email += ReplyField(info, "Email");

    XmlReply x(info);
    if (x.FindChild("rsAccount") && x.EnterChild()) {
        while (x.FindChild("AccountItem")) {
            SubAccountRow r;
            r.name = x.ChildText();
            r.kind = kUserKind;
            if (x.EnterChild()) {
                r.balance = TextToInt(x.Attribute("CurRemain"));
                r.signId = x.Attribute("SignNameID");
                x.LeaveToParent();
            }
            // With RightType 1 the service list can hold the administrator's own name. It is
            // skipped because the first row already stands for it.
            if (s.RightType == 1 && r.name == s.UserName) continue;
            // Signatures were read first so that each row's SignNameID can be matched to its text
            // here. An ID that is not in the list leaves signText empty.
            for (const SignNameEntry& e : m_signs)
                if (e.id == r.signId) {
                    r.signText = e.text;
                    break;
                }
            m_rows.push_back(std::move(r));
        }
    }
    return true;
}

// Uses the window's callback when it is set, and otherwise fetches the balance here. Either way
// the administrator's first row then copies session.SMSStock, so it shows whatever the refresh
// left there.
void SubAccounts::BalanceChanged() {
    if (refreshBalance) refreshBalance();
    else SessionKeeper(m_ctx, m_client, m_ui).RefreshBalance(true, 0);
    if (!m_rows.empty() && m_rows[0].admin) m_rows[0].balance = m_ctx.session.SMSStock;
}

bool SubAccounts::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        Notice(m_ui, "请选择要删除的用户!");
        return false;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除此该用户？", "询问")) return false;
    if (m_rows[static_cast<size_t>(row)].admin) {
        Notice(m_ui, "不能删除管理员用户!");
        return false;
    }
    if (!Online()) return false;
    const SessionInfo& s = m_ctx.session;
    std::string name, admin;
    if (!Encode(m_ui, m_rows[static_cast<size_t>(row)].name, name) || !Encode(m_ui, s.UserName, admin)) return false;
    if (!Request(m_ctx, m_client, m_ui, "DelAccount.asp",
                 "ActiveID=" + s.ActiveID + "&Account=" + name + "&AdminAccount=" + admin + RightParam()))
        return false;
    // This runs only after the service accepted: the row goes and a place is freed (2 unused
    // becomes 3). The label is then rebuilt from the counter.
    m_rows.erase(m_rows.begin() + row);
    ++m_unused;
    m_details.unused = "未授权用户数：" + std::to_string(m_unused);
    BalanceChanged();
    return true;
}

std::string SubAccounts::ResetPassword(int row) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) {
        Notice(m_ui, "请选择要初始化密码的用户!");
        return {};
    }
    if (!Online()) return {};
    // The plain password is sent only as its hash, in NewPassword.
    const std::string password = NewResetPassword();
    std::string hash, name;
    if (password.empty() || !PasswordHash(password, hash)) {
        Notice(m_ui, "初始化密码失败!");
        return {};
    }
    if (!Encode(m_ui, m_rows[static_cast<size_t>(row)].name, name)) return {};
    if (!Request(m_ctx, m_client, m_ui, "ModifyAccount.asp",
                 "ActiveID=" + m_ctx.session.ActiveID + "&Account=" + name + "&NewPassword=" + hash))
        return {};
    // The new password is shown once here and also returned; every failure path returns "".
    Notice(m_ui, "初始化密码成功,初始密码为[" + password + "]!");
    return password;
}

bool SubAccounts::CanAdd() {
    // m_unused comes from UnusedAccounts at open and is adjusted by Add and Delete. Zero or less
    // stops the dialog from opening.
    if (m_unused < 1) {
        Notice(m_ui, "授权给您的子用户数量已用完!");
        return false;
    }
    return true;
}

bool SubAccounts::Add(const AddUserInput& input) {
    // A name refusal wins over a password refusal, so the person sees one message at a time.
    std::string refusal = CheckUserName(input.name, false);
    if (refusal.empty()) refusal = CheckNewPassword(input.password, input.confirm);
    if (!refusal.empty()) {
        Notice(m_ui, refusal);
        return false;
    }
    if (!Online()) return false;
    const std::string name = Trim(input.name);
    std::string encodedName, hash;
    if (!Encode(m_ui, name, encodedName)) return false;
    // The trimmed password is hashed, matching the trimmed text that CheckNewPassword validated. A
    // failed hash is reported with the mix message.
    if (!PasswordHash(Trim(input.password), hash)) {
        Notice(m_ui, kPasswordMix);
        return false;
    }
    // An out-of-range index, including -1, means no signature: SignNameID is sent empty and the
    // new row gets no signature.
    const SignNameEntry* sign =
        input.signIndex >= 0 && input.signIndex < static_cast<int>(m_signs.size()) ? &m_signs[static_cast<size_t>(input.signIndex)] : nullptr;
    std::string signId;
    if (sign && !Encode(m_ui, sign->id, signId)) return false;
    if (!Request(m_ctx, m_client, m_ui, "AddAccount.asp",
                 "ActiveID=" + m_ctx.session.ActiveID + "&Account=" + encodedName + "&Password=" + hash +
                     "&SignNameID=" + signId + RightParam()))
        return false;
    // The new row starts at balance 0 and holds the trimmed name, so a later Allot, which looks
    // rows up by trimmed name, finds it.
    m_rows.push_back({name, kUserKind, 0, sign ? sign->id : std::string(), sign ? sign->text : std::string(), false});
    --m_unused;
    m_details.unused = "未授权用户数：" + std::to_string(m_unused);
    return true;
}

// With RightType 1 the administrator is not offered as a target. Otherwise every row's name is
// offered, the administrator's included.
std::vector<std::string> SubAccounts::AllotUsers() const {
    std::vector<std::string> out;
    for (const SubAccountRow& r : m_rows)
        if (!(r.admin && m_ctx.session.RightType == 1)) out.push_back(r.name);
    return out;
}

bool SubAccounts::Allot(const std::string& user, const std::string& countText, bool increase) {
    const std::string name = Trim(user);
    if (name.empty()) {
        Notice(m_ui, "分配的用户名称不能为空!");
        return false;
    }
    int count = 0;
    if (!ParseAllotCount(countText, count)) {
        Notice(m_ui, kBadAllotCount);
        return false;
    }
    // Only a raise is limited, by the session's stock. A take-back of any valid count goes to the
    // service unchecked here.
    if (increase && count > m_ctx.session.SMSStock) {
        Notice(m_ui, "分配的数量不能大于可分配数量!");
        return false;
    }
    if (!Online()) return false;
    const SessionInfo& s = m_ctx.session;
    std::string encodedName, admin;
    if (!Encode(m_ui, name, encodedName) || !Encode(m_ui, s.UserName, admin)) return false;
    // A take-back is sent as a negative Count, so taking 30 sends "-30".
    const long long sent = increase ? count : -static_cast<long long>(count);
    if (!Request(m_ctx, m_client, m_ui, "AssignSMSs.asp",
                 "ActiveID=" + s.ActiveID + "&Account=" + encodedName + "&Count=" + Number(sent) + RightParam() +
                     "&AdminAccount=" + admin))
        return false;
    // The local balance is adjusted rather than reread: a row at 100 that has 30 taken back shows
    // 70. The administrator's row is excluded here and is set by BalanceChanged from the session
    // stock.
    for (SubAccountRow& r : m_rows)
        if (!r.admin && r.name == name) r.balance += sent;
    BalanceChanged();
    return true;
}

bool SubAccounts::ChangeSign(int row, int signIndex) {
    // Invalid indexes return false with no message.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || signIndex < 0 || signIndex >= static_cast<int>(m_signs.size()))
        return false;
    if (!Online()) return false;
    SubAccountRow& r = m_rows[static_cast<size_t>(row)];
    const SignNameEntry& sign = m_signs[static_cast<size_t>(signIndex)];
    std::string name, id;
    if (!Encode(m_ui, r.name, name) || !Encode(m_ui, sign.id, id)) return false;
    if (!Request(m_ctx, m_client, m_ui, "ChangeSignName.asp", "ActiveID=" + m_ctx.session.ActiveID + "&Account=" + name + "&SignNameID=" + id))
        return false;
    // The row changes only after the service accepted the new SignNameID.
    r.signId = sign.id;
    r.signText = sign.text;
    return true;
}

void SubAccounts::RenameOwnRow(const std::string& newName) {
    // Touches the first row only when it is the administrator's, and an empty list is left as it
    // is.
    if (!m_rows.empty() && m_rows[0].admin) m_rows[0].name = newName;
}

// ---------------------------------------------------------------- own password, rename

DialogOutcome ChangeOwnPassword(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& oldPassword,
                                const std::string& newPassword, const std::string& confirm, bool* changed) {
    // *changed starts false, so every early return reports no change.
    if (changed) *changed = false;
    const std::string refusal = CheckNewPassword(newPassword, confirm);
    if (!refusal.empty()) {
        Notice(ui, refusal);
        return DialogOutcome::StayOpen;
    }
    SessionInfo& s = ctx.session;
    std::string oldHash, newHash;
    // The old password is hashed untrimmed and must equal the session's hash. On a mismatch
    // nothing is sent and the dialog stays open.
    if (!PasswordHash(oldPassword, oldHash) || oldHash != s.PasswordHash) {
        Notice(ui, "输入的旧密码验证失败!");
        return DialogOutcome::StayOpen;
    }
    if (!PasswordHash(Trim(newPassword), newHash)) {
        Notice(ui, kPasswordMix);
        return DialogOutcome::StayOpen;
    }
    // Offline, the dialog stays open after all the local checks and no request is made.
    if (!s.Online) return DialogOutcome::StayOpen;
    std::string reply;
    client.Get(s.CurServer + "ModifyAccount.asp", "ActiveID=" + s.ActiveID + "&NewPassword=" + newHash, reply);
    // A refusal is shown with a fixed message rather than the service's reason (no UiPort is
    // given), and the dialog closes. The local row and the session keep the old hash.
    if (!CheckReply(reply, false, &s.LastErrorText, nullptr)) {
        Notice(ui, "修改密码失败!");
        return DialogOutcome::Close;
    }
    if (changed) *changed = true;
    Notice(ui, "修改密码成功!");
    // The local row is found by the account and the session's current user name.
    ctx.db.Execute("UPDATE 帐号表 SET 密码=? WHERE 帐号 = ? AND 用户 = ?", {newHash, s.Account, s.UserName});
    // The session now holds the new password, so a second change in it asks for that one.
    s.PasswordHash = newHash;
    return DialogOutcome::Close;
}

DialogOutcome RenameAdminUser(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& oldName,
                              const std::string& newName, std::string* newNameOut) {
    // The rename texts apply here, so "admin" in any letter case is refused.
    const std::string refusal = CheckUserName(newName, true);
    if (!refusal.empty()) {
        Notice(ui, refusal);
        return DialogOutcome::StayOpen;
    }
    SessionInfo& s = ctx.session;
    if (!s.Online) return DialogOutcome::StayOpen;
    const std::string oldTrim = Trim(oldName), newTrim = Trim(newName);
    std::string encOld, encNew, encAccount;
    if (!Encode(ui, oldTrim, encOld) || !Encode(ui, newTrim, encNew) || !Encode(ui, s.Account, encAccount))
        return DialogOutcome::StayOpen;
    std::string reply;
    client.Get(s.CurServer + "ModifyAccountName.asp",
               "ActiveID=" + s.ActiveID + "&AccountOld=" + encOld + "&AccountNew=" + encNew + "&UserID=" + encAccount, reply);
    // As with the password change, a refusal closes the dialog with a fixed message and changes
    // nothing locally.
    if (!CheckReply(reply, false, &s.LastErrorText, nullptr)) {
        Notice(ui, "修改帐户名失败!");
        return DialogOutcome::Close;
    }
    Notice(ui, "修改帐户名成功!");
    // The local row is keyed by the old trimmed name, so it changes even when the renamed user is
    // not the session's. The session name follows only when it was the old name.
    ctx.db.Execute("UPDATE 帐号表 SET 用户=? WHERE 帐号 = ? AND 用户 = ?", {newTrim, s.Account, oldTrim});
    if (oldTrim == s.UserName) s.UserName = newTrim;
    // The login view offers the last user of this account: the new name from now on.
    const IniFile& setup = ctx.SetupIni();
    // Both keys must match, so a login view that remembers another account or another user is left
    // alone.
    if (setup.GetString(kIniSection, "LastAccunt") == s.Account && setup.GetString(kIniSection, "LastUser") == oldTrim)
        setup.WriteString(kIniSection, "LastUser", newTrim);
    if (newNameOut) *newNameOut = newTrim;
    return DialogOutcome::Close;
}

}  // namespace dovl

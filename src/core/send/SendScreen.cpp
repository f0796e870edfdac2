/*
 * Implements the send screen's window-free helpers. Trimming and the emptiness test feed the
 * length, part and limit figures its labels show. ContactNames and ContactName fill its rows,
 * RestrictedContent serves the trial and white-list check, and WriteNumberFile exports the list.
 * PreviewSend runs its checks in order, sends one text through SendSingleMessage, writes the group
 * and detail rows in one transaction and lowers the session balance. SendResultMessage turns a
 * finished SendJob's counters and stop reason into the closing message.
 */
#include "send/SendScreen.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "productivity/SendSingleMessage.h"
#include "send/NormalSend.h"
#include "send/NumberList.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// Any mobile or PHS number, for part counts without a concrete receiver.
constexpr const char* kAnyMobile = "13800000000";
constexpr const char* kAnyPhs = "01000000000";

}  // namespace

// Only space, tab, CR and LF are cut; other invisible characters such as the ideographic space
// stay, which is why IsEmptyContent still checks code points after trimming. An all-blank text
// gives "". For " ab\n": b=1, e=2, so the result is the 2 characters "ab".
std::string TrimBlanks(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t b = text.find_first_not_of(blanks);
    if (b == std::string_view::npos) return {};
    const std::size_t e = text.find_last_not_of(blanks);
    return std::string(text.substr(b, e - b + 1));
}

namespace {

// Characters that show nothing: control characters, the Unicode spaces (the ideographic space
// of Chinese input among them) and the zero-width characters.
bool IsInvisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x2064) || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

// The hint is compared after trimming, so the hint with blanks around it also counts as empty.
// NextCodePoint advances pos through the text one code point at a time. The first visible code
// point returns false, and an empty trimmed text falls straight through to true.
bool IsEmptyContent(std::string_view content) {
    const std::string t = TrimBlanks(content);
    if (t == kContentHint) return true;
    std::size_t pos = 0;
    while (pos < t.size())
        if (!IsInvisible(NextCodePoint(t, pos))) return false;
    return true;
}

// Empty when FirstNonGbkCharacter finds nothing; otherwise the offending character is quoted
// inside the refusal text.
std::string UnsendableCharacterMessage(std::string_view text) {
    const std::string bad = FirstNonGbkCharacter(text);
    return bad.empty() ? std::string() : "短信内容包含无法发送的字符[" + bad + "]，请删除后再发送!";
}

// An empty content is measured as "" rather than given 0, so the length still holds whatever
// MessageLength counts for an empty text (the signature). The placeholder's kPartLabelLength is
// added on top.
int ScreenLength(std::string_view content, bool placeholder, const MessageRuleValues& rules) {
    const std::string t = IsEmptyContent(content) ? std::string() : TrimBlanks(content);
    return MessageLength(t, rules) + (placeholder ? kPartLabelLength : 0);
}

int ScreenParts(std::string_view content, int length, const std::vector<std::string>& numbers,
                const MessageRuleValues& rules) {
    if (IsEmptyContent(content)) return 0;
    // phsOnly can only stay true for a non-empty list; the first non-PHS number clears it. An
    // empty or mixed list is therefore billed as a mobile send, and the choice only decides which
    // sample number CountParts counts against.
    bool phsOnly = !numbers.empty();
    for (const std::string& n : numbers)
        if (!IsPhsNumber(n)) {
            phsOnly = false;
            break;
        }
    return CountParts(length, phsOnly ? kAnyPhs : kAnyMobile, rules);
}

int ContentLimit(bool placeholder, const MessageRuleValues& rules) {
    // MessageLength("") is the fixed overhead of any text. Taking it and the placeholder's reserve
    // from kMessageLimit leaves what the typed content itself may use.
    return kMessageLimit - MessageLength("", rules) - (placeholder ? kPartLabelLength : 0);
}

bool IsDeletableNumber(std::string_view number) {
    // Only the exact length and ASCII digits are checked; no prefix or carrier rule applies.
    if (number.size() != 11) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    return true;
}

// Rows with an empty number or name are skipped. When a number appears twice, emplace keeps the
// first row read. A failed query gives an empty map, the same as having no names.
std::unordered_map<std::string, std::string> ContactNames(CADODatabase& db) {
    std::unordered_map<std::string, std::string> names;
    CADORecordset rs(db);
    if (!rs.Open("SELECT 手机号码, 姓名 FROM 用户表 WHERE 姓名 IS NOT NULL AND 姓名 <> ''", {})) return names;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string number, name;
        rs.GetFieldValue(0, number);
        rs.GetFieldValue(1, name);
        if (!number.empty() && !name.empty()) names.emplace(number, name);
    }
    return names;
}

std::string ContactName(CADODatabase& db, const std::string& number) {
    CADORecordset rs(db);
    std::string name;
    // The first matching row wins; a failed query and no match both leave the name "".
    if (rs.Open("SELECT 姓名 FROM 用户表 WHERE 手机号码 = ?", {number}) && !rs.IsEOF()) rs.GetFieldValue(0, name);
    return name;
}

FixedContent RestrictedContent(const AppContext& ctx, bool askAuthorisation, const std::string& authorisationText) {
    const BrandingInfo& brand = ctx.Branding();
    // The trial check comes first, so it wins when both could apply. Its text comes from the
    // branding, and its message from TrialMessage with the hotline read from the setup INI. A
    // white-list account is held only when askAuthorisation is set.
    if (ctx.session.UserType == kTrialUserType && brand.TrilSMSKG == "1")
        return {brand.TrilSMS, TrialMessage(ctx.SetupIni().GetString(kIniSection, "ServiceHotLine", ""))};
    if (ctx.session.UserType == kWhiteListUserType && askAuthorisation)
        return {authorisationText, "白名单用户发送2次确认请求短信内容无法编辑 ，如需更改内容请联系我司客服"};
    return {};
}

bool WriteNumberFile(const std::string& path, const std::vector<std::string>& numbers) {
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    // The vector is walked from its end, so the file lists the numbers in reverse. The loop stops
    // at the first failed write or line feed.
    for (auto it = numbers.rbegin(); ok && it != numbers.rend(); ++it) {
        ok = std::fwrite(it->data(), 1, it->size(), f) == it->size() && std::fputc('\n', f) != EOF;
    }
    // Each step's result is folded into ok without skipping later steps, so fclose always runs.
    // fsync puts the data on disk before the rename points the name at it.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    // On any failure the ".part" file is removed and the target keeps its old content.
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::string SendResultMessage(int accepted, int failed, int notSubmitted, SendJob::Stop stop, bool recordsIncomplete) {
    // Any failed or unsubmitted number, or incomplete records, switches to the detailed text. With
    // accepted 5, failed 2, notSubmitted 0 and stop None, the result is
    // "短信已发送：成功提交5个号码，失败2个号码，请查阅短信记录!".
    if (failed == 0 && notSubmitted == 0 && !recordsIncomplete) return "短信已发送，请查阅短信记录!";
    std::string text;
    switch (stop) {
    case SendJob::Stop::PhsApprovalRefused:
        text = "小灵通号码提交失败，移动号码已提交。";
        break;
    case SendJob::Stop::NotRecorded:
        text = "发送记录无法写入本地数据库(数据库被占用或磁盘已满)，发送已停止。";
        break;
    case SendJob::Stop::ServiceStalled:
        text = "服务器连续没有应答，发送已停止。";
        break;
    default:
        break;
    }
    text += accepted > 0 ? "短信已发送：" : "短信发送失败：";
    text += "成功提交" + std::to_string(accepted) + "个号码，失败" + std::to_string(failed) + "个号码";
    if (notSubmitted > 0) text += "，未提交" + std::to_string(notSubmitted) + "个号码(已保留在发送列表中，可重新发送)";
    if (recordsIncomplete) text += "，部分发送结果未能写入发送记录";
    return text + "，请查阅短信记录!";
}

PreviewSendOutcome PreviewSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const PreviewSendInput& input) {
    PreviewSendOutcome out;
    // Shows the text, stores it in out and returns out, so each check below ends the function as
    // Refused.
    auto refuse = [&](const std::string& text) {
        ui.MessageBox(text, "提示", MsgIcon::Information);
        out.result = PreviewSendResult::Refused;
        out.message = text;
        return out;
    };
    const SessionInfo& s = ctx.session;
    const MessageRuleValues rules = ctx.RuleValues();
    const std::string content = TrimBlanks(input.content);
    if (!s.Online) return refuse("尚未在线登录，不可以发送短信!");
    if (s.SMSStock < 0) return refuse("您的短信余量不足!");
    if (IsEmptyContent(content)) return refuse("短信内容不能为空!");
    if (content.find('\'') != std::string::npos) return refuse("短信发送内容不能包含[']符号!");

    const std::string salutation = TrimBlanks(input.salutation);
    // Without a salutation, ComposeWithSignature adds the signature. With one, the salutation, a
    // colon, the content and rules.SignName are joined directly.
    if (salutation.empty()) out.text = ComposeWithSignature(content, rules);
    else out.text = salutation + ":" + content + rules.SignName;
    // Refused here, as the normal send refuses it, rather than by the transport on the way out.
    if (std::string bad = UnsendableCharacterMessage(out.text); !bad.empty()) return refuse(bad);
    if (s.UserType == kWhiteListUserType) return refuse("白名单用户，不能直接录入号码发送！");

    out.smid = SendSingleMessage(ctx, client, ui, input.number, out.text);
    // An empty SMID means the service did not take the text: nothing is recorded and the balance
    // is not touched.
    if (out.smid.empty()) {
        out.result = PreviewSendResult::NotSent;
        return out;
    }
    // The text already carries the signature: it is counted once (rules without a signature).
    MessageRuleValues bare = rules;
    bare.SignName.clear();
    out.parts = CountParts(MessageLength(out.text, bare), input.number, rules);
    // Both rows together or neither.
    DbTransaction tx(ctx.db);
    bool ok = ctx.db.Execute(
        "INSERT INTO 发送记录表 (SMID, 发送内容, 发送模式, 发送状态, 发送成功统计, 发送失败统计, 发送时间 ) VALUES (?, ?, 0, "
        "'普通发送', ?, 0, Now() )",
        {out.smid, out.text, out.parts});
    if (ok) {
        CADORecordset rs(ctx.db);
        // The new group row's ID is read back as the largest ID, and the detail row points at it
        // through 发送组ID.
        if (rs.Open("SELECT MAX(ID) FROM 发送记录表", {}) && !rs.IsEOF()) rs.GetFieldValue(0, out.groupId);
        ok = ctx.db.Execute(
            "INSERT INTO 发送记录明细表 (SMID, 接收号码, 发送内容, 发送模式, 发送组ID, 拆分条数, 发送时间,发送状态 ) VALUES (?, ?, ?, "
            "0, ?, ?, Now(), '已发送')",
            {out.smid, input.number, out.text, out.groupId, out.parts});
    }
    if (ok) tx.Commit();
    // The service charged the message when it took it: the session's balance follows, as after
    // a normal send, and the screen shows it.
    ctx.session.SMSStock -= out.parts;
    ui.UpdateViews(kHintSendRecords);
    ui.MessageBox("预览短信已发送!", "提示", MsgIcon::Information);
    out.result = PreviewSendResult::Sent;
    return out;
}

}  // namespace dovl

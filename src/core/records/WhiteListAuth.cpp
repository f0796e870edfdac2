/*
 * Applies the service's authorisation data to the session and the address book, switches the
 * authorisation-request mode on the service, and saves the authorised-number list to a file.
 * SyncAuthorisedNumbers fetches a reply and hands it to ApplyAuthorisedNumbers. That function
 * resets ctx.authorisation, reads four reply fields, marks the listed contacts in chunked
 * transactions and then refreshes the address-book view. DownloadAuthorisedNumbers checks the
 * online state and the account type before asking for a path. It writes the file only when the
 * reply carries a number list and no ErrorNum other than "0".
 */
#include "records/WhiteListAuth.h"

#include <algorithm>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/CADODatabase.h"

namespace dovl {
namespace {

// Strips spaces, tabs, CR and LF from both ends; an empty or all-blank string gives an empty
// result, e.g. " 12 \r" gives "12".
std::string Trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The text of the first child `name` of the reply's top element; false when there is none.
bool ReadField(const std::string& reply, std::string_view name, std::string& value) {
    // A fresh XmlReply is built on every call, so each lookup starts from the reply's top element
    // and the order of ReadField calls does not matter.
    XmlReply x(reply);
    if (!x.FindChild(name)) return false;
    value = x.ChildText();
    return true;
}

}  // namespace

std::vector<std::string> SplitStarList(const std::string& phone) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // `end` is the index of the next '*' and the loop stops when none is left, so text after the
    // last '*' never becomes a number. E.g. "1380* 1390 **77" gives "1380" and "1390"; the empty
    // piece between the two stars is skipped and "77" is dropped.
    for (std::size_t end; (end = phone.find('*', start)) != std::string::npos; start = end + 1) {
        std::string number = Trimmed(phone.substr(start, end - start));
        if (!number.empty()) out.push_back(std::move(number));
    }
    return out;
}

AuthorisedSyncResult ApplyAuthorisedNumbers(AppContext& ctx, UiPort& ui, const std::string& reply) {
    AuthorisedSyncResult r;
    AuthorisationData& data = ctx.authorisation;
    // The whole record goes back to its defaults first, so a field missing from this reply never
    // keeps a value from an earlier sync.
    data = AuthorisationData{};
    std::string phone, count, enabled, text;
    // Only IcountPs decides `answered` and `loaded`; the other three fields are optional and stay
    // empty when the reply lacks them.
    r.answered = ReadField(reply, "IcountPs", count);
    ReadField(reply, "phone", phone);
    ReadField(reply, "enabled", enabled);
    ReadField(reply, "WContent", text);
    data.loaded = r.answered;
    data.IcountPs = TextToInt(Trimmed(count));
    data.enabled = TextToInt(Trimmed(enabled));
    data.WContent = text;
    // The service keeps the switch between sessions; the send screen starts from it.
    ctx.session.AskAuthorisation = data.enabled != 0;

    const std::vector<std::string> numbers = SplitStarList(phone);
    r.numbers = numbers.size();
    // Numbers are marked kAuthorisedChunk at a time, each chunk in its own transaction, so 25000
    // numbers give chunks of 10000, 10000 and 5000. The first failing chunk ends the loop, and the
    // chunks committed before it stay marked.
    for (std::size_t first = 0; first < numbers.size() && !r.storeFailed; first += kAuthorisedChunk) {
        const std::size_t last = std::min(numbers.size(), first + kAuthorisedChunk);
        DbTransaction tx(ctx.db);
        // A transaction that did not start counts as a failure of the chunk, so no UPDATE runs
        // outside a transaction.
        bool ok = tx.Active();
        for (std::size_t i = first; ok && i < last; ++i)
            ok = ctx.db.Execute("UPDATE 用户表 SET 状态 = '已授权' WHERE 手机号码 = ?", {numbers[i]});
        // Commit is tried only when every UPDATE of the chunk succeeded; a failed Commit is logged
        // and ends the loop like a failed statement.
        if (ok) ok = tx.Commit();
        if (!ok) {
            r.storeFailed = true;
            WriteSysLog(ctx.InstallDir(), "更新已授权号码失败：" + ctx.db.GetErrorDescription());
            break;
        }
        // Only committed chunks are recorded, so the entries of `chunks` add up to the numbers
        // sent in committed transactions.
        r.chunks.push_back(last - first);
    }
    // The address-book view is refreshed in every case, including a store failure or an empty
    // list.
    ui.UpdateViews(kHintAddressBook);
    return r;
}

AuthorisedSyncResult SyncAuthorisedNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui) {
    const SessionInfo& s = ctx.session;
    std::string reply;
    // Get's result code is not examined; ApplyAuthorisedNumbers judges the reply by its fields
    // alone.
    client.Get(s.CurServer + "TmContent.asp", "ActiveID=" + s.ActiveID, reply);
    return ApplyAuthorisedNumbers(ctx, ui, reply);
}

void SetAuthorisationRequestMode(AppContext& ctx, ServiceClient& client, bool on) {
    SessionInfo& s = ctx.session;
    // The local mode changes before the online check, so offline the switch still takes effect in
    // the session and the service is simply not told.
    s.AskAuthorisation = on;
    if (!s.Online) return;
    std::string reply;
    client.Get(s.CurServer + "TmContentKG.asp", "ActiveID=" + s.ActiveID + "&Endbled=" + (on ? "1" : "0"), reply);
}

bool DownloadAuthorisedNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui,
                               const std::function<std::string()>& chooseFile) {
    const SessionInfo& s = ctx.session;
    if (!s.Online) {
        ui.MessageBox("您尚未在线登录!", "提示", MsgIcon::Information);
        return false;
    }
    if (s.UserType != kWhiteListUserType) {
        ui.MessageBox("白名单用户用户才可以下载", "提示", MsgIcon::Information);
        return false;
    }
    // A missing callback is treated like a cancelled file choice.
    const std::string path = chooseFile ? chooseFile() : std::string();
    if (path.empty()) return false;
    std::string reply;
    const int result = client.Get(s.CurServer + "TmContentX.asp", "ActiveID=" + s.ActiveID, reply);
    // A reply without the number list, or with a service error, writes nothing: an empty
    // file would pass for an account without authorised numbers.
    std::string phone, code;
    const bool hasList = ReadField(reply, "phone", phone);
    const bool hasCode = ReadField(reply, "ErrorNum", code);
    // The reply fails when there is no phone field, or when an ErrorNum is present and is not "0";
    // a phone field with no ErrorNum at all passes.
    if (!hasList || (hasCode && Trimmed(code) != "0")) {
        std::string why = ExchangeFailureReason(result, reply, client.LastError());
        // When ExchangeFailureReason finds nothing to report, the reason given is that the reply
        // had no number list.
        if (why.empty()) why = "回复中没有号码列表";
        ui.MessageBox("下载已授权号码失败，原因[" + why + "]!", "提示", MsgIcon::Information);
        return false;
    }
    // Each '*' becomes a line break, so "a*b*" becomes "a\nb\n" and then, with the appended pair,
    // "a\nb\n\n\n".
    std::string text = phone;
    for (char& ch : text)
        if (ch == '*') ch = '\n';
    text += "\n\n";
    if (!WriteFileAtomic(path, text, 0644)) {
        ui.MessageBox("创建导出文件失败!", "提示", MsgIcon::Information);
        return false;
    }
    ui.MessageBox("下载已授权号码资料到[" + path + "]完成！", "提示", MsgIcon::Information);
    return true;
}

}  // namespace dovl

#include "session/ReplyFetcher.h"

#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"
#include "session/FetchFailure.h"
#include "session/ReplySpool.h"
#include "session/SessionKeeper.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// The last `n` characters of a text (never splitting one).
std::string LastChars(const std::string& text, std::size_t n) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        NextCodePoint(text, pos);
    }
    return starts.size() <= n ? text : text.substr(starts[starts.size() - n]);
}

bool CountAtLeastOne(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params, bool& ok) {
    CADORecordset rs(db);
    ok = rs.Open(sql, params);
    int n = 0;
    if (ok && !rs.IsEOF()) rs.GetFieldValue(0, n);
    return n >= 1;
}

}  // namespace

ReplyFetcher::ReplyFetcher(AppContext& ctx, ServiceClient& client, UiPort& ui) : m_ctx(ctx), m_client(client), m_ui(ui) {}

std::string ReplyFetcher::AnswerWord(const std::string& content) {
    std::string word;
    for (char c : content)
        if (c != ' ' && c != '\r' && c != '\n') word += c;
    return word;
}

std::string ReplyFetcher::PopupExcerpt(const std::string& content) {
    // A character counts as one, whatever its width; the 17th reached means "...".
    std::size_t pos = 0, chars = 0;
    while (pos < content.size() && chars < kPopupContentChars) {
        NextCodePoint(content, pos);
        ++chars;
    }
    if (chars < kPopupContentChars) return content;
    return content.substr(0, pos) + "...";
}

bool ReplyFetcher::ParseReplies(const std::string& reply, std::vector<IncomingReply>& items) {
    items.clear();
    XmlReply x(reply);
    if (!x.FindChild("rsSMS") || !x.EnterChild()) return false;
    while (x.FindChild("MsgItem")) {
        IncomingReply r;
        // The transport keeps only the first line of a reply, so the service writes line
        // breaks of a message as character references: the reader decodes them with the
        // entities, once.
        r.content = x.ChildMessageText();
        if (x.EnterChild()) {
            r.phone = x.Attribute("Phone");
            r.recDate = x.Attribute("RecDate");
            r.recTime = LastChars(x.Attribute("RecTime"), 8);
            r.postFixNum = TextToInt(x.Attribute("PostFixNum"));
            x.LeaveToParent();
        }
        items.push_back(std::move(r));
    }
    return true;
}

ReplyFetchResult ReplyFetcher::FetchReplies() {
    ReplyFetchResult out;
    SessionInfo& s = m_ctx.session;
    if (s.CurRight != 2 && s.CurRight != 4) return out;
    if (!s.Online) return out;
    ReplySpool spool = ReplySpool::For(m_ctx, "FetchSMS");
    std::string kept;
    if (spool.Pending(kept)) {
        // The reply kept from an earlier tick goes first; the service is asked again on the
        // next tick, so one result never mixes two fetches.
        out = StoreReplies(kept);
        if (out.committed) spool.Clear();
        return out;
    }
    std::string reply;
    const int result = m_client.Get(s.CurServer + "FetchSMS.asp", "ActiveID=" + s.ActiveID, reply);
    if (ExchangeWasNested(m_client)) return out;  // a tick during another exchange: skipped
    if (!CheckReply(reply, false, &s.LastErrorText, nullptr)) {
        // 3001 (nothing to fetch) ends here silently. Anything else may have cost replies the
        // service handed out once: it is logged and shown.
        out.failure = ReportFetchFailure(m_ctx, m_ui, "FetchSMS.asp", kReplyFetchFailedText, result, reply, m_client.LastError(), "3001");
        out.failed = !out.failure.empty();
        return out;
    }
    bool keptOnDisk = spool.Keep(reply);
    ReplyFetchResult fresh = StoreReplies(reply);
    if (fresh.committed && keptOnDisk) spool.Clear();
    return fresh;
}

ReplyFetchResult ReplyFetcher::StoreReplies(const std::string& reply) {
    ReplyFetchResult out;
    std::vector<IncomingReply> items;
    if (!ParseReplies(reply, items)) {
        out.committed = true;  // nothing to keep
        return out;
    }
    out.fetched = true;
    if (!StoreItems(items, out)) return out;
    out.committed = true;
    // Once per stored list, even an empty one; a list kept for a later tick sounds then.
    if (m_ctx.ini.SoundOnIncoming && playSound) {
        playSound();
        out.playSound = true;
    }
    if (out.folderCreated) m_ui.UpdateViews(kHintAddressBook);
    if (out.count == 0) return out;
    out.markNew = true;

    const IncomingReply& last = [&]() -> const IncomingReply& {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (!it->phone.empty()) return *it;
        return items.back();
    }();
    out.lastPhone = last.phone;
    std::string name;
    CADORecordset rs(m_ctx.db);
    if (rs.Open("SELECT 姓名 FROM 用户表 WHERE 手机号码 = ?", {last.phone}) && !rs.IsEOF()) name = rs.GetFieldText("姓名");
    ReplyPopup p;
    char buf[128];
    std::snprintf(buf, sizeof buf, "岚拓提醒:收到回复短信%d条", out.count);
    p.title = buf;
    p.from = "第一条消息：FROM " + (name.empty() ? last.phone : name) + "!";
    p.excerpt = PopupExcerpt(last.content);
    out.popup = std::move(p);
    m_ui.UpdateViews(kHintConversation);
    return out;
}

bool ReplyFetcher::StoreItems(const std::vector<IncomingReply>& items, ReplyFetchResult& out) {
    CADODatabase& db = m_ctx.db;
    const bool whiteList = m_ctx.session.UserType == kWhiteListUserType;
    // The whole fetch or nothing: the service hands each reply out once.
    DbTransaction tx(db);
    if (!tx.Active()) return false;
    auto run = [&](const std::string& sql, const std::vector<SqlParam>& params) {
        if (!db.Execute(sql, params)) ++out.failedStatements;
    };
    for (const IncomingReply& r : items) {
        // Without a sender there is nothing to file or answer; an empty number would match
        // every contact stored without one.
        if (r.phone.empty()) {
            ++out.skipped;
            continue;
        }
        bool ok = true;
        if (!CountAtLeastOne(db, "SELECT COUNT(*) FROM 目录表 WHERE 目录名称 = '短信回复新号码'", {}, ok) && ok) {
            run("INSERT INTO 目录表 (目录编号,目录名称,上级目录,目录全名) VALUES ( 888, '短信回复新号码', 0,  '短信回复新号码')", {});
            out.folderCreated = true;
        }
        if (!ok) ++out.failedStatements;
        const std::string word = AnswerWord(r.content);
        if (word == "否" || word == "n" || (word == "N" && whiteList))
            run("UPDATE  用户表 SET 状态 = '未授权' WHERE  手机号码 =  ?  ", {r.phone});
        else if (word == "是" || word == "y" || (word == "Y" && whiteList))
            run("UPDATE  用户表 SET 状态 = '已授权' WHERE  手机号码 =  ?  ", {r.phone});
        if (!CountAtLeastOne(db, "SELECT COUNT(*) FROM 用户表 WHERE 手机号码 = ?", {r.phone}, ok) && ok)
            run("INSERT INTO 用户表 (组别,手机号码,备注) VALUES (888, ?, ? )", {r.phone, r.content});
        if (!ok) ++out.failedStatements;
        const SqlParam when = SqlParam::DateText(r.recDate + " " + r.recTime);
        run("INSERT INTO 回复记录表 (回复号码, 回复内容, 回复时间) VALUES (?, ?, ?)", {r.phone, r.content, when});
        // The conversation view shows received messages unread until their number is opened.
        run("INSERT INTO 短信互动表 (手机号码, 互动内容, 消息类型, 是否已读, 回复时间) VALUES (?, ?, ?, FALSE, ?)",
            {r.phone, r.content, kReceivedMessageType, when});
        ++out.count;
    }
    return tx.Commit();
}

}  // namespace dovl

/*
 * Drives one two-way chat held in 短信互动表: Open marks a number's unread rows as read and loads its
 * newest page, ReadPage and MoreHistory walk back to older pages by ID, and Send checks the
 * session, sends through SendSingleMessage, then stores and prepends the answer. All state
 * (number, loaded history, oldest ID read, more-pages flag) lives in the Conversation object. The
 * clock can be injected for the stamps of sent messages.
 */
#include "conversation/Conversation.h"

#include <cstdio>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "productivity/SendSingleMessage.h"
#include "send/MessageRules.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kNotice = "提示";

}  // namespace

std::string HistoryLine(const std::string& stamp, const std::string& type, const std::string& text) {
    return stamp + " " + type + "\n" + text + "\n\n";
}

std::string SentStamp(const DateTime& t) {
    char buf[64];
    // Fields print without zero padding, e.g. month 3, day 7, 9:05:02 gives "-3-7 9:5:2".
    std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// With no clock given, the reference binds to the object's own SystemClock member.
Conversation::Conversation(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock* clock)
    : m_ctx(ctx), m_client(client), m_ui(ui), m_clock(clock ? *clock : m_systemClock) {}

std::string Conversation::Caption() const {
    if (m_number.empty()) return "对话：请选择左边群组成员进行短信互动聊天";
    return "对话：发送到手机号码 [" + m_number + "]";
}

bool Conversation::Open(const std::string& number) {
    m_number = TrimText(number);
    m_history.clear();
    m_oldestId = 0;
    m_more = false;
    // Rows are marked read before the history is read, so the current number and the cleared
    // history stay in place even when this update fails.
    if (!m_ctx.db.Execute("UPDATE 短信互动表 SET 是否已读 = ? WHERE 手机号码 = ? AND 是否已读 = ?", {1, m_number, 0}))
        return false;
    return ReadPage();
}

bool Conversation::ReadPage() {
    CADORecordset rs(m_ctx.db);
    // One row more than a page is asked for; its presence alone sets m_more.
    std::string sql = "SELECT TOP " + std::to_string(kPage + 1) +
                      " ID, 互动内容, 回复时间, 消息类型 FROM 短信互动表 WHERE 手机号码 = ?";
    std::vector<SqlParam> params{m_number};
    // Paging goes by the smallest ID read so far: with IDs 1 to 1200, pages give 1200 to 701, then
    // 700 to 201, then 200 to 1 with m_more false.
    if (m_oldestId > 0) {
        sql += " AND ID < ?";
        params.emplace_back(m_oldestId);
    }
    sql += " ORDER BY ID DESC";
    if (!rs.Open(sql, params)) return false;
    int read = 0;
    m_more = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (read == kPage) {  // one row beyond the page says that older ones remain
            m_more = true;
            break;
        }
        TalkMessage m;
        rs.GetFieldValue("ID", m.id);
        rs.GetFieldValue("回复时间", m.time);
        m.type = rs.GetFieldText("消息类型");
        m.text = rs.GetFieldText("互动内容");
        m_oldestId = m.id;
        m_history.push_back(std::move(m));
        ++read;
    }
    return true;
}

bool Conversation::MoreHistory() {
    // Nothing to read is not an error, so this returns true.
    if (m_number.empty() || !m_more) return true;
    return ReadPage();
}

std::string Conversation::HistoryText() const {
    std::string text;
    for (const TalkMessage& m : m_history) text += HistoryLine(m.time, m.type, m.text);
    return text;
}

int Conversation::Parts(const std::string& input) const {
    if (input.empty()) return 0;
    const MessageRuleValues values = m_ctx.RuleValues();
    return CountParts(MessageLength(input, values), m_number, values);
}

std::string Conversation::PartsLabel(const std::string& input) const {
    return "拆分条数[" + std::to_string(Parts(input)) + "]";
}

TalkSendResult Conversation::Send(const std::string& input) {
    TalkSendResult r;
    auto refuse = [this](const char* text) { m_ui.MessageBox(text, kNotice, MsgIcon::Information); };
    const SessionInfo& s = m_ctx.session;
    const std::string content = TrimText(input);
    if (!s.Online) {
        refuse("尚未在线登录，不能进行发送操作!");
        return r;
    }
    if (m_number.empty()) {
        refuse("请先选择互动手机号码!");
        return r;
    }
    if (content.empty()) {
        refuse("发送内容不能为空!");
        return r;
    }
    if (content.find('\'') != std::string::npos) {
        refuse("发送内容不能包含[']符号!");
        return r;
    }
    // Only CurRight values 2 and 4 may send; a balance of exactly zero still passes the check
    // below.
    if (s.CurRight != 2 && s.CurRight != 4) {
        refuse("您没有接收信息权限，不能使用短信互动发送信息!!");
        return r;
    }
    if (s.SMSStock < 0) {
        refuse("您的短信余量不足!");
        return r;
    }
    const std::string text = ComposeWithSignature(content, m_ctx.RuleValues());
    r.jobId = SendSingleMessage(m_ctx, m_client, m_ui, m_number, text);
    if (r.jobId.empty()) return r;  // the request showed its own message; nothing is stored

    const DateTime now = m_clock.Now();
    r.sent = true;
    r.stored.time = now.ToString();
    r.stored.type = kSentMessageType;
    r.stored.text = text;
    r.line = HistoryLine(SentStamp(now), kSentMessageType, text);
    // The row is stored already read (是否已读 = 1), under the send time.
    if (m_ctx.db.Execute("INSERT INTO 短信互动表 (手机号码, 互动内容, 消息类型, 是否已读, 回复时间) VALUES (?, ?, ?, ?, ?)",
                         {m_number, text, kSentMessageType, 1, SqlDate{now}})) {
        r.stored.id = static_cast<int>(m_ctx.db.LastInsertId());
    } else {
        // The message went out: say that only its local record is missing.
        m_ui.MessageBox("短信已发送，但本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), kNotice, MsgIcon::Information);
    }
    // The answer goes first to keep newest-first order even when the insert failed, in which case
    // its id stays 0; m_oldestId is unchanged, so paging still continues from the older rows.
    m_history.insert(m_history.begin(), r.stored);
    return r;
}

}  // namespace dovl

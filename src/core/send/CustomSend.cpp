/*
 * Sends a personalised SMS run in which each table row gives a number (column 0) and values for
 * the template's placeholders. PrepareCustom compiles the template against the columns, checks
 * every number, keeps one recipient per distinct number (the last row wins) and counts message
 * parts. CustomSend applies the account, content, segment and balance checks, asks input.confirm
 * and then runs CustomRun once, or twice with "连发两次". Each CustomRun writes a group row and gets a
 * job per carrier group through RequestContentJob. It then submits batches to SendCustomSMS.asp,
 * records each recipient and updates the group counts; a scheduled run also posts TimingSMS.asp.
 * The session's SMSStock drops by the parts the service accepted.
 */
#include "send/CustomSend.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/TextCodec.h"
#include "send/NormalSend.h"
#include "send/RequestContentJob.h"
#include "send/SendScreen.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "session/SessionKeeper.h"
#include "store/CADORecordset.h"
#include "store/SqlParam.h"

namespace dovl {
namespace {

// Group row of an immediate run: mode 1, sent now, counts start at 0 and are filled in by
// kGroupUpdate.
const char* const kGroupImmediate =
    "INSERT INTO 发送记录表 (  发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计 ) VALUES (?, Now(), 1, '自定义发送', ?, ?)";
// Group row of a scheduled run: mode 2, with the chosen date and time bound as text.
const char* const kGroupScheduled =
    "INSERT INTO 发送记录表 ( 发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计 ) VALUES ( ?, ?, 2, '已提交', ?, ?)";
// Read inside the same transaction as the group insert, so the id found is that of the new row.
const char* const kGroupId = "SELECT MAX(ID) FROM 发送记录表";
// Accepted recipients carry the mode of their batch (1 immediate, 2 scheduled), like the group row.
const char* const kDetailScheduled =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数 ) VALUES ( '已发送',?, ?, ?, ?, ?, ?, ?)";
const char* const kDetailImmediate =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数 ) VALUES ( '已发送',?, ?, ?, Now(), ?, ?, ?)";
// Refused recipients get a detail row without SMID, marked as failed.
const char* const kDetailRefused =
    "INSERT INTO 发送记录明细表 ( 发送时间,接收号码, 发送内容, 发送模式, 发送组ID, 拆分条数, 发送状态 ) VALUES ( Now(), ?, ?, ?, ?, ?, '发送失败')";
// Run after every batch and once more at the end, so the group row shows current counts even when
// a later step stops the run.
const char* const kGroupUpdate = "UPDATE 发送记录表 SET 发送成功统计 = ?, 发送失败统计=?, SMID =? WHERE ID = ?";

constexpr const char* kAnyMobileNumber = "13800000000";

// Both values are passed as long long, so every format needs %lld; an unused `b` is simply
// ignored.
std::string Printf(const char* format, long long a, long long b = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Splits on ';' and drops empty pieces: "a;;b;" gives "a" and "b".
std::vector<std::string> SplitPieces(const std::string& list) {
    std::vector<std::string> out;
    std::size_t b = 0;
    while (b <= list.size()) {
        std::size_t e = list.find(';', b);
        if (e == std::string::npos) e = list.size();
        if (e > b) out.push_back(list.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

// Brace groups of a batch's values: every "{...}" at the top level. -1 when the text is not a
// plain sequence of groups.
long long CountBraceGroups(const std::string& text) {
    // Each group must begin right after the previous '}'; a '{' inside a value would break the
    // count, which is why values go through CustomCellValue first. "{a}{b}" gives 2 and "{a}x"
    // gives -1.
    long long n = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '{') return -1;
        std::size_t close = text.find('}', pos + 1);
        if (close == std::string::npos) return -1;
        ++n;
        pos = close + 1;
    }
    return n;
}

// Results meaning no usable answer arrived: a timeout, an unopened connection, a missing status,
// or any code at or above kPlatformErrorBase.
bool NoAnswer(int result) {
    return result == ServiceClient::kTimedOut || result == ServiceClient::kCannotOpen || result == ServiceClient::kNoStatus ||
           result >= ServiceClient::kPlatformErrorBase;
}

}  // namespace

// Linear search by exact name; -1 when no column has it.
int CustomTable::ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return static_cast<int>(i);
    return -1;
}

void CustomTable::AddRow(std::vector<std::string> values) {
    // Pads or cuts the row to the column count, so every stored row has exactly one value per
    // column.
    values.resize(columns.size());
    rows.push_back(std::move(values));
}

// Splits the template into literal pieces and placeholder column indices, with literals always one
// longer than used. "Hi {name}, {bonus}!" with columns [number, name, bonus] gives literals "Hi ",
// ", " and "!" and used 1 and 2. A '{' without a later '}' stays literal text. An unknown name
// fails and reports the whole "{name}" through `bad`.
bool CompileCustomTemplate(std::string_view tpl, const std::vector<std::string>& columns, CustomTemplate& out,
                           std::string* bad) {
    out.literals.clear();
    out.used.clear();
    std::string literal;
    std::size_t pos = 0;
    while (pos < tpl.size()) {
        const std::size_t open = tpl.find('{', pos);
        const std::size_t close = open == std::string_view::npos ? open : tpl.find('}', open + 1);
        if (close == std::string_view::npos) {
            literal.append(tpl.substr(pos));
            break;
        }
        literal.append(tpl.substr(pos, open - pos));
        const std::string_view name = tpl.substr(open + 1, close - open - 1);
        auto it = std::find(columns.begin(), columns.end(), name);
        if (it == columns.end()) {
            if (bad) *bad = std::string(tpl.substr(open, close - open + 1));
            return false;
        }
        out.literals.push_back(std::move(literal));
        literal.clear();
        out.used.push_back(static_cast<int>(it - columns.begin()));
        pos = close + 1;
    }
    out.literals.push_back(std::move(literal));
    return true;
}

// Braces are removed so a cell value can neither open nor close a group in the batch's Custom
// text.
std::string CustomCellValue(std::string_view value) {
    std::string v;
    v.reserve(value.size());
    for (char c : value)
        if (c != '{' && c != '}') v += c;
    return v;
}

// Expects a template from CompileCustomTemplate, which always has at least one literal. A row
// shorter than a used column adds nothing for that placeholder.
std::string ExpandCustomRow(const CustomTemplate& tpl, const std::vector<std::string>& row) {
    std::string out = tpl.literals.front();
    for (std::size_t i = 0; i < tpl.used.size(); ++i) {
        const std::size_t col = static_cast<std::size_t>(tpl.used[i]);
        if (col < row.size()) {
            const std::string& v = row[col];
            if (v.find_first_of("{}") == std::string::npos) out += v;
            else out += CustomCellValue(v);
        }
        out += tpl.literals[i + 1];
    }
    return out;
}

std::vector<CustomRecipient> BuildCustomRecipients(const CustomTemplate& tpl, const CustomTable& table) {
    std::vector<CustomRecipient> out;
    out.reserve(table.rows.size());
    std::unordered_set<std::string_view> seen;
    seen.reserve(table.rows.size());
    // Rows are walked from last to first, so the last row of each number is the one kept and
    // recipients come out in reverse row order. Rows 0:A, 1:B, 2:A give recipients (row 2, A) and
    // (row 1, B). The views in `seen` point into table.rows.
    for (std::size_t i = table.rows.size(); i-- > 0;) {
        // All rows without values share this one empty number and so yield at most one recipient.
        static const std::string kNoNumber;
        const auto& row = table.rows[i];
        const std::string& number = row.empty() ? kNoNumber : row[0];
        if (!seen.insert(std::string_view(number)).second) continue;  // a later row of this number was taken
        out.push_back({static_cast<int>(i), number, ExpandCustomRow(tpl, row)});
    }
    return out;
}

// recipientsByParts counts recipients per part count: two 1-part recipients and one 3-part
// recipient give {1:2, 3:1} with totalParts 5.
CustomStats CountCustomMessages(const std::vector<CustomRecipient>& recipients, const MessageRuleValues& rules) {
    CustomStats s;
    s.recipients = static_cast<int>(recipients.size());
    for (const CustomRecipient& r : recipients) {
        const int length = MessageLength(r.message, rules);
        const int parts = CountParts(length, r.number, rules);
        s.totalParts += parts;
        s.maxLength = std::max(s.maxLength, length);
        ++s.recipientsByParts[parts];
    }
    return s;
}

std::vector<std::string> CustomStatsLines(const CustomStats& stats) {
    std::vector<std::string> out{Printf("本次接收者数量:%lld", stats.recipients), Printf("本次发送短信总条数:%lld", stats.totalParts),
                                 Printf("本次发送短信的最大长度:%lld", stats.maxLength)};
    for (const auto& [parts, count] : stats.recipientsByParts) out.push_back(Printf("分%lld段发送的数据:%lld", parts, count));
    return out;
}

// Parts are worked out on the blank-trimmed message, while the row shows the untrimmed text. A
// single-part message gets no part list. Each part is headed "k/n>", e.g. "1/3>", "2/3>", "3/3>",
// and TakePart takes each part from `rest`.
std::vector<CustomPreviewRow> BuildCustomPreview(const std::vector<CustomRecipient>& recipients,
                                                 const MessageRuleValues& rules) {
    std::vector<CustomPreviewRow> out;
    out.reserve(recipients.size());
    int seq = 0;
    for (const CustomRecipient& r : recipients) {
        CustomPreviewRow row{++seq, r.number, r.message, {}};
        const std::string trimmed = TrimBlanks(r.message);
        const int n = CountParts(MessageLength(trimmed, rules), r.number, rules);
        if (n > 1) {
            std::string rest = trimmed;
            for (int k = 1; k <= n; ++k) {
                std::string part = TakePart(rest, r.number, rules);
                char head[32];
                std::snprintf(head, sizeof head, "%d/%d>", k, n);
                row.parts.push_back(head + part);
            }
        }
        out.push_back(std::move(row));
    }
    return out;
}

// More than five UTF-16 units of template text mark a template account.
bool IsTemplateAccount(const std::string& templateText) { return Utf16Length(templateText) > 5; }

// Each template ends at a '*', and text after the last '*' is dropped: "A*B*" gives "A" and "B".
std::vector<std::string> AccountTemplates(const std::string& templateText) {
    std::vector<std::string> out;
    std::size_t b = 0;
    for (std::size_t e = templateText.find('*'); e != std::string::npos; e = templateText.find('*', b)) {
        out.push_back(templateText.substr(b, e - b));
        b = e + 1;
    }
    return out;
}

// Template "Dear {x}, pay {y} now" gives the pieces "Dear ", ", pay " and " now". The message must
// start with the first, end with the last, and hold the middle ones in order between them.
bool MatchesAccountTemplate(std::string_view message, std::string_view accountTemplate) {
    // The fixed pieces between placeholders; a placeholder matches any text, so the leftmost
    // place of each middle piece is the right one to take.
    std::vector<std::string_view> pieces;
    std::size_t pos = 0;
    while (true) {
        const std::size_t open = accountTemplate.find('{', pos);
        const std::size_t close = open == std::string_view::npos ? open : accountTemplate.find('}', open + 1);
        if (close == std::string_view::npos) {
            pieces.push_back(accountTemplate.substr(pos));
            break;
        }
        pieces.push_back(accountTemplate.substr(pos, open - pos));
        pos = close + 1;
    }
    // A template without placeholders must match the message exactly.
    if (pieces.size() == 1) return message == pieces[0];
    const std::string_view first = pieces.front(), last = pieces.back();
    // The size check keeps the first and last pieces from overlapping: for template "ab{x}ba",
    // message "aba" fails although it starts with "ab" and ends with "ba".
    if (message.size() < first.size() + last.size() || message.substr(0, first.size()) != first ||
        message.substr(message.size() - last.size()) != last)
        return false;
    std::string_view middle = message.substr(first.size(), message.size() - first.size() - last.size());
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        const std::size_t at = middle.find(pieces[i]);
        if (at == std::string_view::npos) return false;
        middle.remove_prefix(at + pieces[i].size());
    }
    return true;
}

// White-list accounts are always refused; trial accounts only when the branding switch TrilSMSKG
// is "1". An empty result lets the command go on.
std::string CustomCommandRefusal(const AppContext& ctx) {
    if (ctx.session.UserType == kWhiteListUserType) return kWhiteListCustomMessage;
    if (ctx.session.UserType == kTrialUserType && ctx.Branding().TrilSMSKG == "1")
        return TrialMessage(ctx.SetupIni().GetString(kIniSection, "ServiceHotLine", ""));
    return {};
}

// The inserted placeholder is followed by a blank.
std::string CustomInsertText(std::string_view column) { return "{" + std::string(column) + "} "; }

void LoadCustomDemo(CustomTable& table, std::string& tpl) {
    table.columns = {kCustomNumberColumn, "姓名", "基本工资", "奖金", "其他补助"};
    table.rows = {
        {"13800138001", "张伟", "3500", "800", "200"},    {"13900139002", "王芳", "4200", "1200", "300"},
        {"13700137003", "李娜", "3800", "600", "150"},    {"15000150004", "刘洋", "5100", "1500", "400"},
        {"15800158005", "陈静", "2900", "500", "100"},    {"18600186006", "杨磊", "4600", "900", "250"},
        {"18900189007", "赵敏", "3300", "700", "180"},    {"13600136008", "黄晓明", "6200", "2000", "500"},
        {"15900159009", "周婷婷", "3700", "650", "220"},
    };
    tpl = "六月份工资发送通知：{姓名} 您本月的基本工资为 {基本工资} ，奖金为 {奖金} ，交通补助为 {其他补助} 。已打入您的银行卡，请按时查收，谢谢!";
}

// The number is trimmed before the check, and a number starting with '0' is refused here even if
// otherwise valid, so new rows take only '1' numbers. Any value containing a single quote is
// refused.
std::string CheckNewCustomRow(const std::vector<std::string>& values) {
    const std::string number = values.empty() ? std::string() : TrimBlanks(values[0]);
    if (!IsValidPhoneNumber(number) || number[0] == '0') return "手机号码格式不正确(手机为11位1开头)，请重新输入!";
    for (const std::string& v : values)
        if (v.find('\'') != std::string::npos) return "录入内容不能包含[']符号!";
    return {};
}

// The steps run in order and stop at the first problem, leaving its text in p.message: template,
// every row's number, every recipient's characters, then the statistics.
CustomPrepared PrepareCustom(const AppContext& ctx, const std::string& trimmedTemplate, const CustomTable& table) {
    CustomPrepared p;
    if (!CompileCustomTemplate(trimmedTemplate, table.columns, p.tpl)) {
        p.message = kPlaceholderMismatchMessage;
        return p;
    }
    const MessageRuleValues rules = ctx.RuleValues();
    // Every number is checked before anything is sent: a number the service cannot reach would
    // otherwise be submitted (and, starting with neither "1" nor "0", fall in no carrier group).
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // A row without values is checked as an empty number, which is then reported with its
        // 1-based row.
        const std::string n = table.rows[i].empty() ? std::string() : table.rows[i][0];
        if (!IsValidPhoneNumber(n)) {
            p.message = "第" + std::to_string(i + 1) + "行的手机号码[" + n +
                        "]格式不正确(小灵通为11或12位0开头,手机为11位1开头)，请修改或删除后再发送!";
            return p;
        }
    }
    p.recipients = BuildCustomRecipients(p.tpl, table);
    for (const CustomRecipient& r : p.recipients) {
        // Characters are checked on the text as it will be sent, signature included; the row
        // reported is the 1-based table row of the kept recipient.
        std::string bad = UnsendableCharacterMessage(ComposeWithSignature(r.message, rules));
        if (!bad.empty()) {
            p.message = "第" + std::to_string(r.row + 1) + "行：" + bad;
            return p;
        }
    }
    p.stats = CountCustomMessages(p.recipients, rules);
    return p;
}

namespace {

// One personalised run: its group row, an approval per carrier group, the batches and their
// records, the scheduling page, the refunds and the group row's counts.
class CustomRun {
public:
    CustomRun(AppContext& ctx, ServiceClient& client, UiPort& ui, const CustomPrepared& prep, const CustomTable& table,
              std::string trimmedTemplate, std::string date, std::string time)
        : m_ctx(ctx), m_client(client), m_ui(ui), m_prep(prep), m_table(table), m_template(std::move(trimmedTemplate)),
          m_date(std::move(date)), m_time(std::move(time)), m_rules(ctx.RuleValues()) {
        m_sendText = ComposeWithSignature(m_template, m_rules);
    }

    bool Run();

    // Stays 0 until WriteGroupRow succeeds; CustomSend collects only positive ids.
    int groupId = 0;
    // Totals over all batches of this run; submittedParts minus failedParts is what the service
    // accepted and what gets charged.
    long long submittedParts = 0, failedParts = 0;
    int accepted = 0, refused = 0;
    // Set when any batch got no clear answer, which later makes CustomSend fetch the balance
    // again.
    bool uncertain = false;
    std::unordered_set<std::string> acceptedNumbers;

private:
    bool Scheduled() const { return !m_date.empty(); }
    int Mode() const { return Scheduled() ? 2 : 1; }
    std::string GetWaitSerial();
    bool WriteGroupRow();
    bool SubmitGroup(char prefix, const std::string& jobId);
    bool SubmitBatch(const std::string& jobId, const std::vector<const CustomRecipient*>& batch);

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    const CustomPrepared& m_prep;
    const CustomTable& m_table;
    std::string m_template, m_date, m_time, m_sendText;
    MessageRuleValues m_rules;
    // Collects "job;" for each accepted recipient, and may be replaced by the TimingSMS.asp serial
    // at the end.
    std::string m_smid;
    // Progress position shared by both carrier groups, so it runs from 1 to the number of
    // recipients.
    int m_position = 0;
};

// The reply is not checked beyond its SerialNumber field; Run sends the values from before and
// after the submissions as SerialNumberBegin and SerialNumberEnd.
std::string CustomRun::GetWaitSerial() {
    std::string reply;
    m_client.Post(m_ctx.session.CurServer + "GetSMSWaitID.asp", "ActiveID=" + m_ctx.session.ActiveID, reply);
    return ReplyField(reply, "SerialNumber");
}

// The insert and the MAX(ID) read share one transaction. groupId must come out positive, or the
// run stops before anything is submitted.
bool CustomRun::WriteGroupRow() {
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    ok = ok && (Scheduled() ? db.Execute(kGroupScheduled, {m_sendText, SqlParam::DateText(m_date + " " + m_time), 0, 0})
                            : db.Execute(kGroupImmediate, {m_sendText, 0, 0}));
    CADORecordset rs(db);
    ok = ok && rs.Open(kGroupId) && !rs.IsEOF() && rs.GetFieldValue(0, groupId) && groupId > 0;
    return ok && tx.Commit();
}

bool CustomRun::SubmitBatch(const std::string& jobId, const std::vector<const CustomRecipient*>& batch) {
    std::string phones, values;
    for (const CustomRecipient* r : batch) {
        if (!phones.empty()) phones += ';';
        phones += r->number;
    }
    // The values of the used columns, in the template's order, each in braces.
    for (const CustomRecipient* r : batch) {
        const auto& row = m_table.rows[static_cast<std::size_t>(r->row)];
        for (int col : m_prep.tpl.used) {
            values += '{';
            if (static_cast<std::size_t>(col) < row.size()) values += CustomCellValue(row[static_cast<std::size_t>(col)]);
            values += '}';
        }
    }
    // A consistency check: each recipient must give one group per used column, so 3 recipients and
    // 2 used columns need exactly 6 groups.
    const long long groups = CountBraceGroups(values);
    if (groups != static_cast<long long>(batch.size() * m_prep.tpl.used.size())) {
        m_ui.MessageBox("发送失败，原因：自定义数据匹配失败！请保留好数据文件 联系客服查找原因！", "提示", MsgIcon::Information);
        return false;
    }
    std::string encoded;
    if (!TryEncodeParamValue(values, encoded)) {
        m_ui.MessageBox("发送失败，原因：自定义数据匹配失败！请保留好数据文件 联系客服查找原因！", "提示", MsgIcon::Information);
        return false;
    }
    const std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + jobId + "&Phones=" + phones + "&Custom=" + encoded;
    const std::string address = m_ctx.session.CurServer + "SendCustomSMS.asp";
    std::string reply;
    // UsePost from the ini chooses between POST and GET with the same parameters.
    const int result = m_ctx.ini.UsePost ? m_client.Post(address, params, reply) : m_client.Get(address, params, reply);
    const std::string code = ReplyField(reply, "ErrorNum");
    // A result other than kOk, a missing ErrorNum or a no-answer result marks the run uncertain;
    // the batch is still recorded from what the reply holds.
    if (result != ServiceClient::kOk || code.empty() || NoAnswer(result)) uncertain = true;

    // Which recipients were refused, and each accepted one's job identifier.
    std::unordered_map<std::string_view, const CustomRecipient*> byNumber;
    for (const CustomRecipient* r : batch) byNumber[r->number] = r;
    std::unordered_set<std::string_view> refusedSet;
    std::unordered_map<std::string_view, std::string> jobs;
    // Codes "0" and "2003" are read as per-recipient answers. Numbers in ErrPhones are refused,
    // the rest accepted, and JobIDItem entries give each accepted number its job id. ErrPhones
    // entries outside this batch are ignored.
    if (code == "0" || code == "2003") {
        for (const std::string& n : SplitPieces(ReplyField(reply, "ErrPhones"))) {
            auto it = byNumber.find(n);
            if (it != byNumber.end()) refusedSet.insert(it->first);
        }
        XmlReply x(reply);
        if (x.FindChild("rsJobID") && x.EnterChild()) {
            while (x.FindChild("JobIDItem")) {
                if (!x.EnterChild()) break;
                std::string phone = x.Attribute("Phone"), job = x.Attribute("JobID");
                x.LeaveToParent();
                auto it = byNumber.find(phone);
                // Items for unknown or refused numbers are skipped, so their job ids reach neither
                // m_smid nor the detail rows.
                if (it == byNumber.end() || refusedSet.count(it->first)) continue;
                m_smid += job + ";";
                jobs[it->first] = std::move(job);
            }
        }
    } else {
        // The whole batch is refused; the service says why (when it answered at all).
        if (!code.empty()) CheckReply(reply, true, &m_ctx.session.LastErrorText, &m_ui);
        for (const CustomRecipient* r : batch) refusedSet.insert(r->number);
    }

    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    // Used only for scheduled detail rows; immediate rows take Now() in SQL.
    const std::string when = m_date + " " + m_time;
    for (const CustomRecipient* r : batch) {
        // Parts are counted from the message without signature, as in CountCustomMessages, so the
        // confirmed statistics and the charge agree.
        const int parts = CountParts(MessageLength(r->message, m_rules), r->number, m_rules);
        const std::string text = ComposeWithSignature(r->message, m_rules);
        submittedParts += parts;
        if (refusedSet.count(r->number)) {
            ++refused;
            failedParts += parts;
            ok = ok && db.Execute(kDetailRefused, {r->number, text, Mode(), groupId, parts});
            continue;
        }
        ++accepted;
        acceptedNumbers.insert(r->number);
        auto job = jobs.find(r->number);
        const std::string smid = job == jobs.end() ? std::string() : job->second;
        ok = ok && (Scheduled() ? db.Execute(kDetailScheduled, {smid, r->number, text, SqlParam::DateText(when), Mode(), groupId, parts})
                                : db.Execute(kDetailImmediate, {smid, r->number, text, Mode(), groupId, parts}));
    }
    // The group counts are rewritten in the same transaction as this batch's detail rows.
    ok = ok && db.Execute(kGroupUpdate, {submittedParts - failedParts, failedParts, m_smid, groupId});
    // A failure to write the records is only logged. The function still returns true, so the run
    // goes on with the next batch.
    if (!(ok && tx.Commit())) WriteSysLog(m_ctx.InstallDir(), "自定义发送明细写入失败：" + db.GetErrorDescription());
    return true;
}

bool CustomRun::SubmitGroup(char prefix, const std::string& jobId) {
    // A NumbersPerSubmit below 1 is treated as 1. With 100 per batch, 250 recipients of one group
    // go out as 100, 100 and 50.
    const std::size_t perBatch = static_cast<std::size_t>(std::max(1, m_ctx.ini.NumbersPerSubmit));
    std::vector<const CustomRecipient*> batch;
    batch.reserve(std::min(perBatch, m_prep.recipients.size()));
    for (const CustomRecipient& r : m_prep.recipients) {
        // Only recipients whose number starts with this group's prefix are taken; empty numbers
        // are skipped.
        if (r.number.empty() || r.number[0] != prefix) continue;
        m_ui.ProgressSet(++m_position);
        batch.push_back(&r);
        if (batch.size() == perBatch) {
            if (!SubmitBatch(jobId, batch)) return false;
            batch.clear();
        }
    }
    // Sends the remainder smaller than a full batch, if any.
    return batch.empty() || SubmitBatch(jobId, batch);
}

bool CustomRun::Run() {
    std::string serialBegin;
    // Taken before the group row and any submission of a scheduled run.
    if (Scheduled()) serialBegin = GetWaitSerial();
    if (!WriteGroupRow()) {
        m_ui.MessageBox("发送失败，操作数据库错误！", "提示", MsgIcon::Information);
        return false;
    }
    m_ui.SetStatusText("开始发送短信.....");
    m_ui.ProgressStart(static_cast<int>(m_prep.recipients.size()));
    bool hasMobile = false, hasPhs = false;
    for (const CustomRecipient& r : m_prep.recipients) {
        // Each kind of number present gets its own RequestContentJob: kSmsTypeMobile for '1',
        // kSmsTypePhs for '0'.
        if (r.number[0] == '1') hasMobile = true;
        if (r.number[0] == '0') hasPhs = true;
    }
    const std::optional<std::string> date = m_date, time = m_time;
    if (hasMobile) {
        // An empty job id or a failed batch stops the run; whatever was submitted before stays
        // recorded and counted.
        const std::string job = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypeMobile, true, m_template, date, time);
        if (job.empty() || !SubmitGroup('1', job)) return false;
    }
    if (hasPhs) {
        const std::string job = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypePhs, true, m_template, date, time);
        if (job.empty() || !SubmitGroup('0', job)) return false;
    }
    // The scheduling page is posted only when at least one recipient was accepted.
    if (Scheduled() && accepted > 0) {
        const std::string serialEnd = GetWaitSerial();
        std::string content, d, t;
        TryEncodeParamValue(m_sendText, content);
        TryEncodeParamValue(m_date, d);
        TryEncodeParamValue(m_time, t);
        // This page takes the date as SendTime and the time as SendDate.
        const std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&SMSs=" + std::to_string(submittedParts - failedParts) +
                                   "&SendTime=" + d + "&SendDate=" + t + "&Content=" + content +
                                   "&SerialNumberBegin=" + serialBegin + "&SerialNumberEnd=" + serialEnd;
        std::string reply;
        m_client.Post(m_ctx.session.CurServer + "TimingSMS.asp", params, reply);
        const std::string serial = ReplyField(reply, "SerialNumber");
        // The serial replaces the collected job ids only when it is present, is not "-1001", and
        // both wait serials were obtained.
        if (!serial.empty() && serial != "-1001" && !serialBegin.empty() && !serialEnd.empty()) m_smid = serial;
    }
    // Final count update outside a transaction; a failure is only logged and the run still
    // succeeds.
    if (!m_ctx.db.Execute(kGroupUpdate, {submittedParts - failedParts, failedParts, m_smid, groupId}))
        WriteSysLog(m_ctx.InstallDir(), "自定义发送统计写入失败：" + m_ctx.db.GetErrorDescription());
    m_ui.SetStatusText("所选短信发送完成");
    return true;
}

}  // namespace

CustomSendOutcome CustomSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const CustomSendInput& input,
                             const Clock& clock) {
    CustomSendOutcome out;
    SessionInfo& s = ctx.session;
    // Shows the text, marks the outcome Refused and keeps the text in out.message.
    auto refuse = [&](const std::string& text) {
        ui.MessageBox(text, "提示", MsgIcon::Information);
        out.result = CustomSendResult::Refused;
        out.message = text;
        return out;
    };
    if (std::string why = CustomCommandRefusal(ctx); !why.empty()) return refuse(why);
    // 1. A restricted account.
    if (s.SecurityCode == "2")
        return refuse("因您的帐号可能存在安全风险，为保障信息安全，短信发送功能已被系统自动限制。\n请立即修改密码，重新登录后解除限制。");
    // The placeholders, the numbers and the characters decide whether there are messages at all.
    const std::string tpl = TrimBlanks(input.tpl);
    const CustomPrepared prep = PrepareCustom(ctx, tpl, input.table);
    if (!prep.message.empty()) return refuse(prep.message);
    // 2. Template accounts send only what matches one of their templates.
    if (IsTemplateAccount(s.Template)) {
        if (input.chosenTemplate.empty()) return refuse("请选择短信模板");
        for (const CustomRecipient& r : prep.recipients)
            if (!MatchesAccountTemplate(r.message, input.chosenTemplate)) out.mismatchRows.push_back(r.row);
        if (!out.mismatchRows.empty()) {
            std::sort(out.mismatchRows.begin(), out.mismatchRows.end());
            return refuse("模版匹配错误！！");
        }
    }
    // 3. The statistics, and the person's agreement.
    out.stats = prep.stats;
    // The length limit is checked before the person is asked to confirm.
    if (prep.stats.maxLength > kMessageLimit) return refuse(kCustomTooLongMessage);
    // A missing confirm callback counts as a cancel.
    if (!input.confirm || !input.confirm(prep.stats)) {
        out.result = CustomSendResult::Cancelled;
        return out;
    }
    // 4.
    if (!s.Online) return refuse("尚未在线登录，不能进行发送操作!");
    if (IsEmptyContent(tpl)) return refuse("短信内容不能为空!");
    if (tpl.find('\'') != std::string::npos) return refuse("短信发送内容不能包含[']符号!");
    // The scheduled time must be strictly later than clock.Now().
    if (input.scheduled && !(input.at > clock.Now())) return refuse("定时发送的日期必须大于当前日期!");
    // With no rows, preparation and confirmation have already passed with zero recipients; the run
    // is refused here.
    if (input.table.rows.empty()) return refuse("短信接收列表不能为空!");
    // 5. Number segments over the sorted numbers.
    std::vector<std::string> numbers;
    numbers.reserve(prep.recipients.size());
    for (const CustomRecipient& r : prep.recipients) numbers.push_back(r.number);
    // CheckNumberSegments receives the numbers sorted.
    std::sort(numbers.begin(), numbers.end());
    if (!CheckNumberSegments(numbers, s.SegmentUpperLimit)) return refuse("您选择的号码包含号段,本次发送非法!");
    // 6. The balance.
    out.totalParts = prep.stats.totalParts * (input.twice ? 2 : 1);
    if (s.SMSStock < out.totalParts) return refuse(Printf("本次发送所需短信条数[%lld]，您的短信余量不足!", out.totalParts));

    // 7.-8. One run, a second one with "连发两次" after a first success.
    std::string date, time;
    if (input.scheduled) {
        char d[32], t[32];
        // No zero padding in either part: hour 9, minute 5, second 0 give "9:5:0".
        std::snprintf(d, sizeof d, "%d-%d-%d", input.at.year, input.at.month, input.at.day);
        std::snprintf(t, sizeof t, "%d:%d:%d", input.at.hour, input.at.minute, input.at.second);
        date = d;
        time = t;
    }
    bool ok = true, uncertain = false;
    std::unordered_set<std::string> acceptedNumbers;
    // The second run starts only after the first one returned true.
    for (int n = 0; ok && n < (input.twice ? 2 : 1); ++n) {
        CustomRun run(ctx, client, ui, prep, input.table, tpl, date, time);
        ok = run.Run();
        if (run.groupId > 0) out.groupIds.push_back(run.groupId);
        // What the service accepted is charged; refused recipients get their parts back.
        const long long charged = run.submittedParts - run.failedParts;
        // The stock drops by the accepted parts of each run, including a run that stopped partway.
        s.SMSStock -= charged;
        out.chargedParts += charged;
        out.refundedParts += run.failedParts;
        out.acceptedNumbers += run.accepted;
        out.refusedNumbers += run.refused;
        uncertain = uncertain || run.uncertain;
        acceptedNumbers.insert(run.acceptedNumbers.begin(), run.acceptedNumbers.end());
    }
    // A batch without a clear answer may have been charged by the service all the same.
    if (uncertain) {
        // After an uncertain batch the balance is fetched from the service instead of relying on
        // the local subtraction.
        SessionKeeper keeper(ctx, client, ui);
        keeper.RefreshBalance(true, 0);
        out.balanceFetched = true;
    }
    ui.ProgressHide();
    ui.UpdateViews(kHintSendRecords);
    // On success every table row counts as sent, duplicates of a number included. On failure only
    // rows whose number was accepted in some run count.
    if (ok) {
        for (std::size_t i = 0; i < input.table.rows.size(); ++i) out.sentRows.push_back(static_cast<int>(i));
        ui.SetStatusText("自定义短信发送成功");
        ui.MessageBox("短信已发送，请查阅短信记录!", "提示", MsgIcon::Information);
        out.result = CustomSendResult::Sent;
    } else {
        for (std::size_t i = 0; i < input.table.rows.size(); ++i)
            if (!input.table.rows[i].empty() && acceptedNumbers.count(input.table.rows[i][0])) out.sentRows.push_back(static_cast<int>(i));
        ui.SetStatusText("自定义短信发送失败");
        out.result = CustomSendResult::Failed;
    }
    return out;
}

}  // namespace dovl

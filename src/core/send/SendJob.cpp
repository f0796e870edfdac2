#include "send/SendJob.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/TextCodec.h"
#include "send/MessageRules.h"
#include "send/RequestContentJob.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/CADORecordset.h"
#include "store/SqlParam.h"

namespace dovl {
namespace {

// Stand-in receivers for counting the parts of a mobile and of a PHS message.
constexpr const char* kSampleMobile = "13800000000";
constexpr const char* kSamplePhs = "01000000000";

const char* const kS1Immediate =
    "INSERT INTO 发送记录表 (  发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计 ) VALUES (?, Now(), 0, ?, ?, ?)";
const char* const kS1Scheduled =
    "INSERT INTO 发送记录表 ( 发送内容, 发送时间, 发送模式, 发送状态, 发送成功统计, 发送失败统计 ) VALUES ( ?, ?, 2, ?, ?, ?)";
const char* const kS2 = "SELECT MAX(ID) FROM 发送记录表";
const char* const kD1Scheduled =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ( '已发送', ?, ?, ?,2, ?, ?, 0)";
const char* const kD1Immediate =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ('已发送',?, ?, Now(), 0, ?, ?, 0)";
const char* const kD2 = "UPDATE 发送记录明细表 SET 发送状态='发送失败' WHERE 发送组ID = ? AND 接收号码=?";
// A personalised batch: the rows are written before submission with the D3 values and an
// empty SMID; the reply then fills in each recipient's job identifier or marks the refusal.
const char* const kD3Scheduled =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ( '已发送', ?, ?, ?, ?,2, ?, ?, 0)";
const char* const kD3Immediate =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ( '已发送',?, ?, ?, Now(), 0, ?, ?, 0)";
const char* const kD3JobId = "UPDATE 发送记录明细表 SET SMID = ? WHERE 发送组ID = ? AND 接收号码 = ?";
const char* const kD4 =
    "UPDATE 发送记录明细表 SET 发送时间 = Now(), 发送内容 = ?, 发送模式 = 0, 拆分条数 = ?, 发送状态 = '发送失败' WHERE 发送组ID = ? AND 接收号码 = ?";
const char* const kS3 =
    "UPDATE 发送记录表 SET 发送成功统计 = ?, 发送失败统计=?, SMID = ?, 自定义发送模式 =? WHERE ID = ?";
const char* const kS4 = "DELETE FROM 发送记录表 WHERE ID = ?";

// The text without its first `n` characters (code points; the placeholders are ASCII).
std::string DropChars(const std::string& text, int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n && pos < text.size(); ++i) NextCodePoint(text, pos);
    return text.substr(pos);
}

// The ";"-separated pieces of a refused list; empty pieces are skipped.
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

std::string ReplyField(const std::string& reply, const char* name) {
    XmlReply x(reply);
    return x.FindChild(name) ? x.ChildText() : std::string();
}

// A salutation or name as the Custom parameter carries it: without braces (they delimit the
// values) and empty when GBK cannot carry it.
std::string CustomValue(const std::string& value) {
    std::string v;
    for (char c : value)
        if (c != '{' && c != '}') v += c;
    std::string gbk;
    return TryUtf8ToGbk(v, gbk) ? v : std::string();
}

}  // namespace

SendJob::SendJob(AppContext& ctx, ServiceClient& client, UiPort& ui, std::vector<std::string> numbers, std::string content,
                 bool bySalutation, bool byName)
    : m_ctx(ctx), m_client(client), m_ui(ui), m_numbers(std::move(numbers)), m_content(std::move(content)) {
    SetPersonalisation(bySalutation, byName);
}

void SendJob::SetSchedule(std::string date, std::string time) {
    m_sendDate = std::move(date);
    m_sendTime = std::move(time);
}

void SendJob::SetPersonalisation(bool bySalutation, bool byName) {
    m_bySalutation = bySalutation;
    m_byName = byName;
    m_nameMap.clear();
    m_recordText = ComposeWithSignature(m_content, m_ctx.RuleValues());
    if (!Personalised()) return;
    m_recordText = DropChars(m_content, 4) + m_ctx.session.SignName;
    CADORecordset rs(m_ctx.db);
    if (rs.Open(bySalutation ? "SELECT 手机号码,称呼  FROM 用户表" : "SELECT 手机号码,姓名  FROM 用户表")) {
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string value;
            rs.GetFieldValue(1, value);
            m_nameMap.emplace(rs.GetFieldText("手机号码"), std::move(value));
        }
    }
}

const std::string& SendJob::NameOf(const std::string& number) const {
    static const std::string kEmpty;
    auto it = m_nameMap.find(number);
    return it == m_nameMap.end() ? kEmpty : it->second;
}

bool SendJob::WriteGroupRow() {
    // S1 and S2 in one transaction: no other writer can add a row between them, so MAX(ID) is
    // this send's row.
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    if (Scheduled()) {
        m_statusText = "已提交";
        ok = ok && db.Execute(kS1Scheduled, {m_recordText, SqlParam::DateText(ScheduleText()), m_statusText, 0, 0});
    } else {
        ok = ok && db.Execute(kS1Immediate, {m_recordText, m_statusText, 0, 0});
    }
    CADORecordset rs(db);
    ok = ok && rs.Open(kS2) && !rs.IsEOF() && rs.GetFieldValue(0, m_groupId) && m_groupId > 0;
    return ok && tx.Commit();
}

std::string SendJob::GetWaitSerial() {
    std::string reply;
    m_client.Post(m_ctx.session.CurServer + "GetSMSWaitID.asp", "ActiveID=" + m_ctx.session.ActiveID, reply);
    return ReplyField(reply, "SerialNumber");
}

void SendJob::StepProgress() {
    ++m_position;
    if (m_progress) m_ui.ProgressSet(m_position);
}

bool SendJob::RecordBatch(const Walk& walk, const std::vector<const std::string*>& batch) {
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    const MessageRuleValues rules = m_ctx.RuleValues();
    const std::string tail = DropChars(m_content, 3);
    for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
        const std::string& n = **it;
        if (!Personalised()) {
            ok = Scheduled() ? db.Execute(kD1Scheduled, {walk.jobId, n, SqlParam::DateText(ScheduleText()), m_groupId, walk.parts})
                             : db.Execute(kD1Immediate, {walk.jobId, n, m_groupId, walk.parts});
            continue;
        }
        const std::string& name = NameOf(n);
        int parts = CountParts(MessageLength(name + tail, rules), n, rules);
        std::string text = name.empty() ? std::string() : name + ":";
        ok = Scheduled() ? db.Execute(kD3Scheduled, {std::string(), n, text, SqlParam::DateText(ScheduleText()), m_groupId, parts})
                         : db.Execute(kD3Immediate, {std::string(), n, text, m_groupId, parts});
    }
    return ok && tx.Commit();
}

int SendJob::SubmitBatch(const Walk& walk, const std::vector<const std::string*>& batch) {
    if (batch.empty()) return 0;
    ++m_batches;
    if (!RecordBatch(walk, batch)) {
        // A number is never submitted without its row: the batch stays unsent and counts as
        // refused (its parts go back to the balance); the send goes on with the next batch.
        WriteSysLog(m_ctx.InstallDir(), "发送明细写入失败，本批" + std::to_string(batch.size()) + "个号码未提交：" +
                                            m_ctx.db.GetErrorDescription());
        return static_cast<int>(batch.size());
    }
    std::string phones, custom;
    for (const std::string* n : batch) {
        if (!phones.empty()) phones += ';';
        phones += *n;
        if (Personalised()) custom += "{" + CustomValue(NameOf(*n)) + "}";
    }
    std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + walk.jobId + "&Phones=" + phones;
    if (Personalised()) {
        std::string encoded;
        TryEncodeParamValue(custom, encoded);  // every value is GBK-safe (CustomValue)
        params += "&Custom=" + encoded;
    }
    const std::string address = m_ctx.session.CurServer + (Personalised() ? "SendCustomSMS.asp" : "SendMessSMS.asp");
    std::string reply;
    if (m_ctx.ini.UsePost) m_client.Post(address, params, reply);
    else m_client.Get(address, params, reply);
    return Personalised() ? ReadPersonalReply(batch, reply) : ReadBatchReply(batch, reply);
}

int SendJob::ReadBatchReply(const std::vector<const std::string*>& batch, const std::string& reply) {
    std::string code = ReplyField(reply, "ErrorNum");
    std::vector<std::string> refused;
    if (code == "0" || code == "2003") {
        refused = SplitPieces(ReplyField(reply, "ErrPhones"));
    } else {
        for (const std::string* n : batch) refused.push_back(*n);
    }
    if (refused.empty()) return 0;
    std::unordered_set<std::string> inBatch;
    for (const std::string* n : batch) inBatch.insert(*n);
    int count = 0;
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    for (const std::string& n : refused) {
        if (!inBatch.count(n)) continue;  // a number this batch did not hold is no refusal of it
        db.Execute(kD2, {m_groupId, n});
        ++count;
    }
    tx.Commit();
    return count;
}

int SendJob::ReadPersonalReply(const std::vector<const std::string*>& batch, const std::string& reply) {
    std::string code = ReplyField(reply, "ErrorNum");
    std::vector<std::string> refused;
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    if (code == "0" || code == "2003") {
        refused = SplitPieces(ReplyField(reply, "ErrPhones"));
        XmlReply x(reply);
        if (x.FindChild("rsJobID") && x.EnterChild()) {
            while (x.FindChild("JobIDItem")) {
                if (!x.EnterChild()) break;
                std::string phone = x.Attribute("Phone"), job = x.Attribute("JobID");
                x.LeaveToParent();
                m_personalJobIds += job + ";";
                db.Execute(kD3JobId, {job, m_groupId, phone});
            }
        }
    } else {
        for (const std::string* n : batch) refused.push_back(*n);
    }
    std::unordered_set<std::string> inBatch;
    for (const std::string* n : batch) inBatch.insert(*n);
    const MessageRuleValues rules = m_ctx.RuleValues();
    int count = 0;
    for (const std::string& n : refused) {
        if (!inBatch.count(n)) continue;
        const std::string& name = NameOf(n);
        int parts = CountParts(MessageLength(name + m_content, rules), n, rules);
        db.Execute(kD4, {name, parts, m_groupId, n});
        ++count;
    }
    tx.Commit();
    return count;
}

bool SendJob::Run() {
    CADODatabase& db = m_ctx.db;
    const MessageRuleValues rules = m_ctx.RuleValues();
    m_position = 0;
    // 1. The group row.
    if (!WriteGroupRow()) {
        m_ui.MessageBox("写入发送记录失败，原因[" + db.GetErrorDescription() + "]，本次发送未提交!", "提示", MsgIcon::Information);
        return false;
    }
    // 2. Parts per number; a placeholder counts with the content.
    const int length = MessageLength(m_content, rules);
    const int partsMobile = CountParts(length, kSampleMobile, rules);
    const int partsPhs = CountParts(length, kSamplePhs, rules);
    // 3. The first wait-queue serial of a scheduled send.
    std::string serialBegin;
    if (Scheduled()) serialBegin = GetWaitSerial();

    const std::size_t perBatch = static_cast<std::size_t>(std::max(1, m_ctx.ini.NumbersPerSubmit));
    std::optional<std::string> date, time;
    date = m_sendDate;
    time = m_sendTime;

    // 4.-6. The mobile numbers; PHS numbers are put aside.
    Walk mobile;
    mobile.parts = partsMobile;
    std::vector<const std::string*> phs, batch;
    batch.reserve(perBatch);
    for (const std::string& n : m_numbers) {
        if (IsPhsNumber(n)) {
            phs.push_back(&n);
            continue;
        }
        if (mobile.jobId.empty()) {
            // Only the salutation send is approved on the custom page; a name-only send is not.
            mobile.jobId = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypeMobile, m_bySalutation, m_content, date, time);
            if (mobile.jobId.empty()) {
                db.Execute(kS4, {m_groupId});
                return false;
            }
        }
        StepProgress();
        batch.push_back(&n);
        ++mobile.counter;
        if (batch.size() == perBatch) {
            mobile.failed += SubmitBatch(mobile, batch);
            batch.clear();
        }
    }
    mobile.failed += SubmitBatch(mobile, batch);
    batch.clear();

    // 7. The PHS numbers under their own job identifier.
    Walk phsWalk;
    phsWalk.parts = partsPhs;
    bool phsRefused = false;
    if (!phs.empty()) {
        phsWalk.jobId = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypePhs, m_bySalutation, m_content, date, time);
        if (phsWalk.jobId.empty()) {
            phsRefused = true;
            if (mobile.counter == 0) {  // nothing was submitted: no record of a send that never was
                db.Execute(kS4, {m_groupId});
                return false;
            }
        } else {
            for (const std::string* n : phs) {
                StepProgress();
                batch.push_back(n);
                ++phsWalk.counter;
                if (batch.size() == perBatch) {
                    phsWalk.failed += SubmitBatch(phsWalk, batch);
                    batch.clear();
                }
            }
            phsWalk.failed += SubmitBatch(phsWalk, batch);
        }
    }

    // 8.-10. Totals, the SMID text and the refund of refused parts.
    m_totalParts = static_cast<long long>(partsMobile) * mobile.counter + static_cast<long long>(partsPhs) * phsWalk.counter;
    m_failedParts = static_cast<long long>(partsMobile) * mobile.failed + static_cast<long long>(partsPhs) * phsWalk.failed;
    m_failedNumbers = mobile.failed + phsWalk.failed;
    m_smid = m_bySalutation ? m_personalJobIds : mobile.jobId + ";" + phsWalk.jobId + ";";
    m_ctx.session.SMSStock += m_failedParts;

    // 11. A scheduled send hands the batch range to the scheduling page.
    if (Scheduled()) {
        std::string serialEnd = GetWaitSerial();
        std::string content;
        TryEncodeParamValue(m_content, content);
        std::string d, t;
        TryEncodeParamValue(m_sendDate, d);
        TryEncodeParamValue(m_sendTime, t);
        // This page takes the date as SendTime and the time as SendDate.
        std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&SMSs=" + std::to_string(m_totalParts) + "&SendTime=" + d +
                             "&SendDate=" + t + "&Content=" + content + "&SerialNumberBegin=" + serialBegin +
                             "&SerialNumberEnd=" + serialEnd;
        std::string reply;
        m_client.Post(m_ctx.session.CurServer + "TimingSMS.asp", params, reply);
        std::string serial = ReplyField(reply, "SerialNumber");
        if (serial != "-1001" && !serial.empty() && !serialBegin.empty() && !serialEnd.empty()) m_smid = serial;
    }

    // 12. The group row's counts, then the views.
    db.Execute(kS3, {m_totalParts, m_failedParts, m_smid, m_bySalutation ? 1 : 0, m_groupId});
    m_ui.UpdateViews(kHintSendRecords);
    return !phsRefused;
}

}  // namespace dovl

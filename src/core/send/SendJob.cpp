#include "send/SendJob.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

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
// Refusals and job identifiers are written to the rows the engine inserted, by their ids: one
// indexed step per number however large the batch.
const char* const kD2 = "UPDATE 发送记录明细表 SET 发送状态='发送失败' WHERE ID = ?";
// A personalised batch: the rows are written before submission with the D3 values and an
// empty SMID; the reply then fills in each recipient's job identifier or marks the refusal.
const char* const kD3Scheduled =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ( '已发送', ?, ?, ?, ?,2, ?, ?, 0)";
const char* const kD3Immediate =
    "INSERT INTO 发送记录明细表 ( 发送状态, SMID, 接收号码, 发送内容, 发送时间, 发送模式, 发送组ID, 拆分条数, 失败条数 ) VALUES ( '已发送',?, ?, ?, Now(), 0, ?, ?, 0)";
const char* const kD3JobId = "UPDATE 发送记录明细表 SET SMID = ? WHERE ID = ?";
const char* const kD4 =
    "UPDATE 发送记录明细表 SET 发送时间 = Now(), 发送内容 = ?, 发送模式 = 0, 拆分条数 = ?, 发送状态 = '发送失败' WHERE ID = ?";
// S3, also run after every batch so the group row is right up to the last recorded batch.
const char* const kS3 =
    "UPDATE 发送记录表 SET 发送成功统计 = ?, 发送失败统计=?, SMID = ?, 自定义发送模式 =? WHERE ID = ?";
const char* const kGroupCounts = "UPDATE 发送记录表 SET 发送成功统计 = ?, 发送失败统计=?, 自定义发送模式 =? WHERE ID = ?";
const char* const kGroupStatus = "UPDATE 发送记录表 SET 发送状态 = ? WHERE ID = ?";
const char* const kS4 = "DELETE FROM 发送记录表 WHERE ID = ?";

// The file whose lock shows that the send of one group row is running (in any process).
std::string LiveMarkPath(const CADODatabase& db, int groupId) { return db.FilePath() + ".sending-" + std::to_string(groupId); }

// Answers that are no answer at all: the service may or may not have taken the batch.
bool NoAnswer(int result) {
    return result == ServiceClient::kTimedOut || result == ServiceClient::kCannotOpen || result == ServiceClient::kNoStatus ||
           result >= ServiceClient::kPlatformErrorBase;
}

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
    if (const char* abort = std::getenv(kAbortAfterBatchVariable)) m_abortAfterBatch = std::atoi(abort);
}

SendJob::~SendJob() { ReleaseLiveMark(); }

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

std::string SendJob::SmidSoFar() const { return m_bySalutation ? m_personalJobIds : m_mobileJob + ";" + m_phsJob + ";"; }

bool SendJob::WriteGroupRow() {
    // S1 and S2 in one transaction: no other writer can add a row between them, so MAX(ID) is
    // this send's row. The row reads "发送中" until the send ends; the lock on its mark file is
    // taken before the row becomes visible, so no other process takes a running send for an
    // interrupted one.
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    if (Scheduled()) m_statusText = "已提交";
    ok = ok && (Scheduled() ? db.Execute(kS1Scheduled, {m_recordText, SqlParam::DateText(ScheduleText()), kStatusSending, 0, 0})
                            : db.Execute(kS1Immediate, {m_recordText, kStatusSending, 0, 0}));
    CADORecordset rs(db);
    ok = ok && rs.Open(kS2) && !rs.IsEOF() && rs.GetFieldValue(0, m_groupId) && m_groupId > 0;
    if (ok) {
        m_liveMarkPath = LiveMarkPath(db, m_groupId);
        m_liveMark = ::open(m_liveMarkPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_liveMark >= 0 && ::flock(m_liveMark, LOCK_EX | LOCK_NB) != 0) ReleaseLiveMark();
    }
    ok = ok && tx.Commit();
    if (!ok) ReleaseLiveMark();
    return ok;
}

void SendJob::ReleaseLiveMark() {
    if (m_liveMark < 0) return;
    ::unlink(m_liveMarkPath.c_str());
    ::close(m_liveMark);  // drops the lock
    m_liveMark = -1;
}

namespace {

// One interrupted send: its status, and for a salutation send the SMID text rebuilt from the job
// identifiers its recorded rows hold (the engine writes that text only at the end).
bool MarkInterrupted(CADODatabase& db, int id) {
    DbTransaction tx(db);
    if (!tx.Active()) return false;
    int custom = 0;
    {
        CADORecordset rs(db);
        if (rs.Open("SELECT 自定义发送模式 FROM 发送记录表 WHERE ID = ?", {id}) && !rs.IsEOF()) rs.GetFieldValue(0, custom);
    }
    if (custom == 1) {
        std::string smid;
        CADORecordset rs(db);
        if (!rs.Open("SELECT SMID FROM 发送记录明细表 WHERE 发送组ID = ? AND SMID <> '' ORDER BY ID", {id})) return false;
        for (; !rs.IsEOF(); rs.MoveNext()) smid += rs.GetFieldText("SMID") + ";";
        if (!db.Execute("UPDATE 发送记录表 SET SMID = ? WHERE ID = ?", {smid, id})) return false;
    }
    if (!db.Execute("UPDATE 发送记录表 SET 发送状态 = ? WHERE ID = ? AND 发送状态 = ?",
                    {std::string(SendJob::kStatusInterrupted), id, std::string(SendJob::kStatusSending)}))
        return false;
    const bool changed = db.GetRecordsAffected() > 0;
    return tx.Commit() && changed;
}

}  // namespace

int SendJob::MarkInterruptedSends(CADODatabase& db) {
    std::vector<int> ids;
    {
        CADORecordset rs(db);
        if (!rs.Open("SELECT ID FROM 发送记录表 WHERE 发送状态 = ?", {std::string(kStatusSending)})) return 0;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            int id = 0;
            if (rs.GetFieldValue(0, id)) ids.push_back(id);
        }
    }
    int marked = 0;
    for (int id : ids) {
        const std::string path = LiveMarkPath(db, id);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        // A lock another open file holds: that send is still running.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (MarkInterrupted(db, id)) ++marked;
        if (fd >= 0) {
            ::unlink(path.c_str());
            ::close(fd);
        }
    }
    return marked;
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

void SendJob::LogRecordFailure(const std::string& what) {
    WriteSysLog(m_ctx.InstallDir(), what + "：" + m_ctx.db.GetErrorDescription());
}

void SendJob::Tally() {
    m_totalParts = static_cast<long long>(m_partsMobile) * m_mobile.counter + static_cast<long long>(m_partsPhs) * m_phs.counter;
    m_failedParts = static_cast<long long>(m_partsMobile) * m_mobile.failed + static_cast<long long>(m_partsPhs) * m_phs.failed;
    m_failedNumbers = m_mobile.failed + m_phs.failed;
    m_submitted = m_mobile.counter + m_phs.counter;
}

bool SendJob::UpdateGroupCounts() {
    Tally();
    // The SMID text of a salutation send is one job identifier per recipient: rewriting it after
    // every batch would cost time growing with the square of the send. Each detail row holds its
    // own identifier (written with its batch), the group row gets the whole text at the end, and
    // after a crash MarkInterruptedSends rebuilds it from the rows.
    const int custom = m_bySalutation ? 1 : 0;
    if (m_bySalutation) return m_ctx.db.Execute(kGroupCounts, {m_totalParts, m_failedParts, custom, m_groupId});
    std::string smid = SmidSoFar();
    if (m_smidWritten && smid == *m_smidWritten) return m_ctx.db.Execute(kGroupCounts, {m_totalParts, m_failedParts, custom, m_groupId});
    if (!m_ctx.db.Execute(kS3, {m_totalParts, m_failedParts, smid, custom, m_groupId})) return false;
    m_smidWritten = std::move(smid);
    return true;
}

bool SendJob::RecordBatch(const Walk& walk, const Batch& batch, std::vector<long long>& rowIds) {
    CADODatabase& db = m_ctx.db;
    rowIds.clear();
    rowIds.reserve(batch.size());
    DbTransaction tx(db);
    bool ok = tx.Active();
    const MessageRuleValues rules = m_ctx.RuleValues();
    const std::string tail = DropChars(m_content, 3);
    const std::string when = ScheduleText();
    for (auto it = batch.begin(); ok && it != batch.end(); ++it) {
        const std::string& n = **it;
        if (!Personalised()) {
            ok = Scheduled() ? db.Execute(kD1Scheduled, {*walk.jobId, n, SqlParam::DateText(when), m_groupId, walk.parts})
                             : db.Execute(kD1Immediate, {*walk.jobId, n, m_groupId, walk.parts});
        } else {
            const std::string& name = NameOf(n);
            int parts = CountParts(MessageLength(name + tail, rules), n, rules);
            std::string text = name.empty() ? std::string() : name + ":";
            ok = Scheduled() ? db.Execute(kD3Scheduled, {std::string(), n, text, SqlParam::DateText(when), m_groupId, parts})
                             : db.Execute(kD3Immediate, {std::string(), n, text, m_groupId, parts});
        }
        if (ok) rowIds.push_back(db.LastInsertId());
    }
    // The group row counts this batch as submitted from the moment its rows exist.
    ok = ok && UpdateGroupCounts();
    return ok && tx.Commit();
}

namespace {

// The batch positions that a refused list names; a number the batch does not hold is no
// refusal of it, and every row of a number the batch holds twice is refused with it.
std::vector<std::size_t> RefusedPositions(const std::vector<const std::string*>& batch, const std::string& list) {
    std::unordered_map<std::string_view, std::vector<std::size_t>> where;
    for (std::size_t i = 0; i < batch.size(); ++i) where[*batch[i]].push_back(i);
    std::vector<std::size_t> out;
    for (const std::string& n : SplitPieces(list)) {
        auto it = where.find(n);
        if (it == where.end()) continue;
        out.insert(out.end(), it->second.begin(), it->second.end());
        where.erase(it);
    }
    return out;
}

}  // namespace

bool SendJob::ReadBatchReply(Walk& walk, const Batch& batch, const std::vector<long long>& rowIds, const std::string& reply, int& refused) {
    const std::string code = ReplyField(reply, "ErrorNum");
    std::vector<std::size_t> positions;
    if (code == "0" || code == "2003") {
        positions = RefusedPositions(batch, ReplyField(reply, "ErrPhones"));
    } else {
        for (std::size_t i = 0; i < batch.size(); ++i) positions.push_back(i);
    }
    refused = static_cast<int>(positions.size());
    walk.failed += refused;
    if (refused == 0) return true;
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    for (auto it = positions.begin(); ok && it != positions.end(); ++it) ok = db.Execute(kD2, {rowIds[*it]});
    ok = ok && UpdateGroupCounts();
    return ok && tx.Commit();
}

bool SendJob::ReadPersonalReply(Walk& walk, const Batch& batch, const std::vector<long long>& rowIds, const std::string& reply, int& refused) {
    const std::string code = ReplyField(reply, "ErrorNum");
    std::vector<std::size_t> positions;
    std::vector<std::pair<std::size_t, std::string>> jobs;  // batch position, the recipient's job identifier
    if (code == "0" || code == "2003") {
        positions = RefusedPositions(batch, ReplyField(reply, "ErrPhones"));
        // Each item goes to the first row of its number that has none yet.
        std::unordered_map<std::string_view, std::vector<std::size_t>> where;
        for (std::size_t i = batch.size(); i-- > 0;) where[*batch[i]].push_back(i);
        XmlReply x(reply);
        if (x.FindChild("rsJobID") && x.EnterChild()) {
            while (x.FindChild("JobIDItem")) {
                if (!x.EnterChild()) break;
                std::string phone = x.Attribute("Phone"), job = x.Attribute("JobID");
                x.LeaveToParent();
                m_personalJobIds += job + ";";
                auto it = where.find(phone);
                if (it == where.end() || it->second.empty()) continue;
                jobs.emplace_back(it->second.back(), std::move(job));
                it->second.pop_back();
            }
        }
    } else {
        for (std::size_t i = 0; i < batch.size(); ++i) positions.push_back(i);
    }
    refused = static_cast<int>(positions.size());
    walk.failed += refused;
    // The job identifiers and the refusals of the batch go in together, with the group counts.
    CADODatabase& db = m_ctx.db;
    DbTransaction tx(db);
    bool ok = tx.Active();
    for (auto it = jobs.begin(); ok && it != jobs.end(); ++it) ok = db.Execute(kD3JobId, {it->second, rowIds[it->first]});
    const MessageRuleValues rules = m_ctx.RuleValues();
    for (auto it = positions.begin(); ok && it != positions.end(); ++it) {
        const std::string& n = *batch[*it];
        const std::string& name = NameOf(n);
        int parts = CountParts(MessageLength(name + m_content, rules), n, rules);
        ok = db.Execute(kD4, {name, parts, rowIds[*it]});
    }
    ok = ok && UpdateGroupCounts();
    return ok && tx.Commit();
}

SendJob::BatchEnd SendJob::SubmitBatch(Walk& walk, const Batch& batch) {
    // The rows and the group counts first; a number is never submitted without its row.
    std::vector<long long> rowIds;
    walk.counter += static_cast<int>(batch.size());
    if (!RecordBatch(walk, batch, rowIds)) {
        m_smidWritten.reset();  // rolled back with the batch
        walk.counter -= static_cast<int>(batch.size());
        Tally();
        LogRecordFailure("发送明细写入失败，本批" + std::to_string(batch.size()) + "个号码及其后的号码未提交");
        return BatchEnd::NotWritten;
    }
    ++m_batches;
    std::string phones, custom;
    for (const std::string* n : batch) {
        if (!phones.empty()) phones += ';';
        phones += *n;
        if (Personalised()) custom += "{" + CustomValue(NameOf(*n)) + "}";
    }
    std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + *walk.jobId + "&Phones=" + phones;
    if (Personalised()) {
        std::string encoded;
        TryEncodeParamValue(custom, encoded);  // every value is GBK-safe (CustomValue)
        params += "&Custom=" + encoded;
    }
    const std::string address = m_ctx.session.CurServer + (Personalised() ? "SendCustomSMS.asp" : "SendMessSMS.asp");
    std::string reply;
    const int result = m_ctx.ini.UsePost ? m_client.Post(address, params, reply) : m_client.Get(address, params, reply);
    m_stalls = NoAnswer(result) ? m_stalls + 1 : 0;
    // Without a readable answer the batch counts as refused, yet the service may have taken and
    // charged it.
    if (result != ServiceClient::kOk || ReplyField(reply, "ErrorNum").empty()) m_balanceUncertain = true;

    int refused = 0;
    const bool recorded = Personalised() ? ReadPersonalReply(walk, batch, rowIds, reply, refused)
                                        : ReadBatchReply(walk, batch, rowIds, reply, refused);
    if (!recorded) {
        m_smidWritten.reset();
        m_recordsIncomplete = true;
        LogRecordFailure("发送结果写入失败，本批" + std::to_string(refused) + "个失败号码未能标记");
        return BatchEnd::ReplyNotWritten;
    }
    if (m_abortAfterBatch > 0 && m_batches == m_abortAfterBatch) ::kill(::getpid(), SIGKILL);
    return BatchEnd::Recorded;
}

bool SendJob::GoOnAfterStalls() {
    if (m_stalls < kStallBatches) return true;
    const int left = static_cast<int>(m_numbers.size()) - m_submitted;
    if (m_askOnStall) {
        const std::string text = "服务器连续" + std::to_string(m_stalls) + "批没有应答(超时或连接中断)，是否继续提交剩余的" +
                                 std::to_string(left) + "个号码？\n选择取消将停止发送，未提交的号码保留在发送列表中。";
        if (m_ui.Question(text, "询问", MsgIcon::Question)) {
            m_stalls = 0;
            return true;
        }
    }
    WriteSysLog(m_ctx.InstallDir(), "服务器连续无应答，发送停止，" + std::to_string(left) + "个号码未提交");
    m_stop = Stop::ServiceStalled;
    return false;
}

void SendJob::KeepNotSubmitted(const Batch& numbers, std::size_t from) {
    for (std::size_t i = from; i < numbers.size(); ++i) m_notSubmitted.push_back(*numbers[i]);
}

bool SendJob::WalkNumbers(Walk& walk, const Batch& numbers) {
    const std::size_t perBatch = static_cast<std::size_t>(std::max(1, m_ctx.ini.NumbersPerSubmit));
    Batch batch;
    batch.reserve(std::min(perBatch, numbers.size()));
    for (std::size_t start = 0; start < numbers.size(); start += perBatch) {
        if (!GoOnAfterStalls()) {
            KeepNotSubmitted(numbers, start);
            return false;
        }
        const std::size_t end = std::min(numbers.size(), start + perBatch);
        batch.assign(numbers.begin() + static_cast<std::ptrdiff_t>(start), numbers.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t i = start; i < end; ++i) StepProgress();
        switch (SubmitBatch(walk, batch)) {
        case BatchEnd::Recorded:
            break;
        case BatchEnd::NotWritten:
            m_stop = Stop::NotRecorded;
            KeepNotSubmitted(numbers, start);
            return false;
        case BatchEnd::ReplyNotWritten:
            m_stop = Stop::NotRecorded;
            KeepNotSubmitted(numbers, end);
            return false;
        }
    }
    return true;
}

bool SendJob::Run() {
    CADODatabase& db = m_ctx.db;
    const MessageRuleValues rules = m_ctx.RuleValues();
    m_position = 0;
    // 1. The group row.
    if (!WriteGroupRow()) {
        m_stop = Stop::GroupRowNotWritten;
        m_notSubmitted = m_numbers;
        m_ui.MessageBox("写入发送记录失败，原因[" + db.GetErrorDescription() + "]，本次发送未提交!", "提示", MsgIcon::Information);
        return false;
    }
    // 2. Parts per number; a placeholder counts with the content.
    const int length = MessageLength(m_content, rules);
    m_partsMobile = CountParts(length, kSampleMobile, rules);
    m_partsPhs = CountParts(length, kSamplePhs, rules);
    m_mobile = Walk{&m_mobileJob, m_partsMobile};
    m_phs = Walk{&m_phsJob, m_partsPhs};
    // 3. The first wait-queue serial of a scheduled send.
    std::string serialBegin;
    if (Scheduled()) serialBegin = GetWaitSerial();

    std::optional<std::string> date = m_sendDate, time = m_sendTime;
    Batch mobile, phs;
    for (const std::string& n : m_numbers) (IsPhsNumber(n) ? phs : mobile).push_back(&n);

    // 4.-6. The mobile numbers; PHS numbers are put aside.
    bool going = true;
    if (!mobile.empty()) {
        // Only the salutation send is approved on the custom page; a name-only send is not.
        m_mobileJob = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypeMobile, m_bySalutation, m_content, date, time);
        if (m_mobileJob.empty()) {
            // Nothing was submitted: no record of a send that never was.
            m_stop = Stop::MobileApprovalRefused;
            m_notSubmitted = m_numbers;
            if (!db.Execute(kS4, {m_groupId})) LogRecordFailure("发送记录删除失败");
            ReleaseLiveMark();
            return false;
        }
        going = WalkNumbers(m_mobile, mobile);
    }

    // 7. The PHS numbers under their own job identifier.
    if (!phs.empty()) {
        if (going && GoOnAfterStalls()) {
            m_phsJob = RequestContentJob(m_ctx, m_client, m_ui, kSmsTypePhs, m_bySalutation, m_content, date, time);
            if (m_phsJob.empty()) {
                m_stop = Stop::PhsApprovalRefused;
                if (m_mobile.counter == 0) {  // nothing was submitted: no record of a send that never was
                    m_notSubmitted = m_numbers;
                    if (!db.Execute(kS4, {m_groupId})) LogRecordFailure("发送记录删除失败");
                    ReleaseLiveMark();
                    return false;
                }
                KeepNotSubmitted(phs, 0);
            } else {
                WalkNumbers(m_phs, phs);
            }
        } else {
            KeepNotSubmitted(phs, 0);
        }
    }

    // 8.-10. Totals, the SMID text and the refund of refused parts.
    Tally();
    m_smid = SmidSoFar();
    m_ctx.session.SMSStock += m_failedParts;

    // 11. A scheduled send hands the range of what was submitted to the scheduling page.
    if (Scheduled() && m_submitted > 0) {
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

    // 12. The group row's counts and its final status, then the views. A send that stopped
    // early says how many numbers it left; a scheduled one keeps "已提交" for the sweeps.
    std::string status = m_statusText;
    if (!m_notSubmitted.empty() && !Scheduled())
        status = "发送中止，" + std::to_string(m_notSubmitted.size()) + "个号码未提交";
    {
        DbTransaction tx(db);
        bool ok = tx.Active() && db.Execute(kS3, {m_totalParts, m_failedParts, m_smid, m_bySalutation ? 1 : 0, m_groupId}) &&
                  db.Execute(kGroupStatus, {status, m_groupId}) && tx.Commit();
        // On failure the row keeps the counts the last batch wrote and reads "发送中" until the
        // next start marks it interrupted.
        if (!ok) LogRecordFailure("发送记录统计写入失败");
    }
    ReleaseLiveMark();
    m_ui.UpdateViews(kHintSendRecords);
    return m_stop == Stop::None;
}

}  // namespace dovl

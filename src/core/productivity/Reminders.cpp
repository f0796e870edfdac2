/*
 * Handles scheduled reminders: checks a reminder's input, submits it to the service as one
 * scheduled job per carrier group, and keeps the local 任务提醒表 rows in step with what the service
 * holds. Add and Modify run the checks, then SubmitJobs, which calls SubmitGroup once for each
 * non-empty group and, when a group fails, calls RollBack to cancel the jobs already accepted.
 * After a successful submission the session balance is charged and the row is written; if that
 * write fails, the new jobs are cancelled again. Delete, Clear and Cancel act on stored rows, and
 * Cancel calls the service before it marks a row. The m_rows cache is stale until Refresh reloads
 * it, which most changes end with.
 */
#include "productivity/Reminders.h"

#include <algorithm>
#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "send/CustomSend.h"
#include "send/MessageRules.h"
#include "send/NormalSend.h"
#include "send/RequestContentJob.h"
#include "send/SendScreen.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"
#include "session/SessionKeeper.h"
#include "store/CADORecordset.h"
#include "store/SqlParam.h"

namespace dovl {
namespace {

constexpr const char* kRestrictedText =
    "因您的帐号可能存在安全风险，为保障信息安全，短信发送功能已被系统自动限制。\n请立即修改密码，重新登录后解除限制。";
// Any single invalid number gets this text, and the whole input is refused.
constexpr const char* kBadNumberText =
    "手机号码格式不正确\n(小灵通为11或12位0开头,手机为11位1开头)\n手机号码之间用[;]号分隔，请重新输入!";

// The value goes into a 256-byte buffer, and snprintf cuts longer output short; for example, a
// value of 7 in "[%lld]" gives "[7]".
std::string Format(const char* format, long long value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The separator goes only between items, so {"a","b"} with ';' gives "a;b", and an empty list
// gives "".
std::string Joined(const std::vector<std::string>& items, char sep) {
    std::string out;
    for (const std::string& s : items) {
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

// The identifiers of a stored SmID ("a;b;"), one by one.
std::vector<std::string> SplitIds(const std::string& smid) {
    // For example, "a; b;;" splits at 1 and 4 into "a" and " b", which is trimmed to "b"; the
    // empty piece after index 5 is dropped, so the result is {"a","b"}.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < smid.size()) {
        size_t end = smid.find(';', start);
        if (end == std::string::npos) end = smid.size();
        std::string id = TrimBlanks(smid.substr(start, end - start));
        if (!id.empty()) out.push_back(std::move(id));
        start = end + 1;
    }
    return out;
}

// The fields are not zero-padded: an hour of 9, minute of 5 and second of 0 give "9:5:0".
std::string Numbers(const char* format, int a, int b, int c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

// Only one trailing ";" is removed: " a;b; " becomes "a;b".
std::string ReminderCancelIds(std::string smid) {
    smid = TrimBlanks(smid);
    if (!smid.empty() && smid.back() == ';') smid.pop_back();
    return smid;
}

// The first match wins: a restricted account (SecurityCode "2") gets that text even when it is
// also a trial or white-list account.
std::string ReminderAccountRefusal(const AppContext& ctx) {
    const SessionInfo& s = ctx.session;
    if (s.SecurityCode == "2") return kRestrictedText;
    // A trial account held to its fixed text cannot write a reminder of its own.
    if (s.UserType == kTrialUserType && ctx.Branding().TrilSMSKG == "1")
        return TrialMessage(ctx.SetupIni().GetString(kIniSection, "ServiceHotLine", ""));
    if (s.UserType == kWhiteListUserType) return kWhiteListCustomMessage;
    return {};
}

ReminderPlan CheckReminder(const AppContext& ctx, const ReminderInput& input, const DateTime& now) {
    ReminderPlan plan;
    const SessionInfo& s = ctx.session;
    const MessageRuleValues rules = ctx.RuleValues();
    // A refused plan carries no numbers, but the trimmed text may still be set; the lambda returns
    // a copy of the plan as it stands.
    auto refuse = [&](std::string text) {
        plan.refusal = std::move(text);
        plan.mobile.clear();
        plan.fixed.clear();
        return plan;
    };
    // 1. The time.
    if (!(input.at > now)) return refuse("提醒定时发送的日期必须大于当前日期!");
    // 2. The text, and no apostrophe in text or numbers.
    plan.text = TrimBlanks(input.text);
    std::string numbers = TrimBlanks(input.numbers);
    // The placeholder hint counts as empty, and an empty number list is refused later at step 4.
    if (numbers == kReminderNumberHint) numbers.clear();
    if (IsEmptyContent(plan.text)) return refuse("提醒内容不能为空!");
    if (plan.text.find('\'') != std::string::npos || numbers.find('\'') != std::string::npos)
        return refuse("录入内容不能包含[']符号!");
    if (std::string why = UnsendableCharacterMessage(plan.text); !why.empty()) return refuse(why);
    // 3. The numbers: each valid, split by carrier group, each once.
    std::vector<std::string> all;
    // The trailing ';' means find always hits inside the loop; an empty box becomes ";", which
    // yields one blank piece, so `all` stays empty.
    if (numbers.empty() || numbers.back() != ';') numbers += ';';
    for (size_t start = 0; start < numbers.size();) {
        size_t end = numbers.find(';', start);
        std::string n = TrimBlanks(numbers.substr(start, end - start));
        start = end + 1;
        if (n.empty()) continue;  // "a;;b" or blanks between separators
        if (!IsValidPhoneNumber(n)) return refuse(kBadNumberText);
        // A repeated number is skipped silently, so "13800000000;13800000000" is billed once.
        if (std::find(all.begin(), all.end(), n) != all.end()) continue;
        all.push_back(n);
        (IsPhsNumber(n) ? plan.fixed : plan.mobile).push_back(n);
    }
    // The limit applies to each group separately, not to their total: with a limit of 2, two
    // mobile and two fixed numbers pass. A limit of zero or less turns this check off.
    const int limit = s.SegmentUpperLimit;
    if (limit > 0 && (plan.mobile.size() > static_cast<size_t>(limit) || plan.fixed.size() > static_cast<size_t>(limit)))
        return refuse(Format("提醒手机号码不能超过%lld，请重新输入!", limit));
    // Both groups together, sorted and without duplicates, go to the segment check with the same
    // limit.
    std::sort(all.begin(), all.end());
    if (!CheckNumberSegments(all, limit)) return refuse("您选择的号码包含号段,本次发送非法!");
    // 4.
    if (all.empty()) return refuse("手机号码不能为空!");
    // 5. The cost.
    const int length = MessageLength(plan.text, rules);
    // Each group is priced with its own part count: CountParts gets a number starting with 1 for
    // mobile and one starting with 0 for fixed. For example, 3 mobile numbers at 2 parts plus 1
    // fixed number at 1 part cost 7.
    const long long mobileParts = CountParts(length, "13800000000", rules);
    const long long fixedParts = CountParts(length, "01000000000", rules);
    plan.cost = static_cast<long long>(plan.mobile.size()) * mobileParts + static_cast<long long>(plan.fixed.size()) * fixedParts;
    // A cost equal to the balance still passes.
    if (plan.cost > s.SMSStock) return refuse(Format("本次发送所需短信条数[%lld]，您的短信余量不足!", plan.cost));
    // 6.
    if (!s.Online) return refuse("尚未在线登录，不能进行手机提醒发送操作!");
    return plan;
}

Reminders::Reminders(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock& clock)
    : m_ctx(ctx), m_client(client), m_ui(ui), m_clock(clock) {}

bool Reminders::Refresh() {
    // The list is cleared before the query, so a failed query leaves it empty.
    m_rows.clear();
    CADORecordset rs(m_ctx.db);
    if (!rs.Open("SELECT * FROM 任务提醒表 ORDER BY 提醒时间", {})) return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ReminderRow r;
        rs.GetFieldValue("ID", r.id);
        r.status = rs.GetFieldText("状态");
        // 提醒时间 is read twice: once as minute text for display, and once as a DateTime; a null
        // value leaves `at` at its default.
        rs.GetFieldValue("提醒时间", r.time, "%Y-%m-%d %H:%M");
        std::optional<DateTime> at;
        if (rs.GetFieldValue("提醒时间", at) && at) r.at = *at;
        r.numbers = rs.GetFieldText("手机号码");
        r.text = rs.GetFieldText("提醒内容");
        r.smid = rs.GetFieldText("SmID");
        m_rows.push_back(std::move(r));
    }
    return true;
}

const ReminderRow* Reminders::Find(int id) const {
    // Only the cached rows are searched, so a row added since the last Refresh is not found.
    for (const ReminderRow& r : m_rows)
        if (r.id == id) return &r;
    return nullptr;
}

ReminderOutcome Reminders::Refuse(ReminderResult result, const std::string& text) {
    // The message is shown before the outcome is built; the id and smid fields keep their
    // defaults.
    m_ui.MessageBox(text, "提示", MsgIcon::Information);
    ReminderOutcome out;
    out.result = result;
    out.message = text;
    return out;
}

void Reminders::BalanceChanged(bool fetch) {
    // When the window has set the hook, the hook decides. Otherwise only a fetch while online does
    // anything, and a non-fetch call does nothing.
    if (refreshBalance) refreshBalance(fetch);
    else if (fetch && m_ctx.session.Online) SessionKeeper(m_ctx, m_client, m_ui).RefreshBalance(true, 0);
}

bool Reminders::CancelJobs(const std::string& ids, bool show, std::string* code) {
    std::string encoded, why;
    // The identifiers are encoded first; an encoding failure is shown only when `show` is set, and
    // no request is sent.
    if (!TryEncodeParamValue(ids, encoded, &why)) {
        if (show) m_ui.MessageBox("服务器操作失败，原因[" + why + "]!", "提示", MsgIcon::Information);
        return false;
    }
    std::string reply;
    // The transport result is not used here; success rests on CheckReply, and `code` gets ErrorNum
    // even when the reply succeeded.
    m_client.Get(m_ctx.session.CurServer + "CancelSMS.asp", "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + encoded, reply);
    if (code) *code = ReplyField(reply, "ErrorNum");
    return CheckReply(reply, show, &m_ctx.session.LastErrorText, show ? &m_ui : nullptr);
}

// Jobs in `sure` must cancel. Jobs in `maybe` may also return "2005". The balance is fetched
// afterwards whether or not the cancels worked.
void Reminders::RollBack(const std::vector<std::string>& sure, const std::vector<std::string>& maybe) {
    if (sure.empty() && maybe.empty()) return;
    std::vector<std::string> left;
    for (const std::string& job : sure)
        if (!CancelJobs(job, false)) left.push_back(job);
    // A job whose submission went unanswered or was partly refused may hold nothing: the
    // service's "nothing waiting" answer is then no failure.
    for (const std::string& job : maybe) {
        std::string code;
        if (!CancelJobs(job, false, &code) && code != "2005") left.push_back(job);
    }
    if (!left.empty())
        m_ui.MessageBox("已提交的提醒短信未能在服务器取消，任务号[" + Joined(left, ';') + "]，请联系客服处理!", "提示",
                        MsgIcon::Information);
    BalanceChanged(true);
}

bool Reminders::SubmitGroup(int smsType, const std::vector<std::string>& numbers, const ReminderPlan& plan,
                            const DateTime& at, std::string& job, bool& taken) {
    taken = false;
    // An empty job means approval failed before any number was sent, so `taken` stays false and
    // nothing needs rolling back.
    job = RequestContentJob(m_ctx, m_client, m_ui, smsType, false, plan.text, Numbers("%d-%d-%d", at.year, at.month, at.day),
                            Numbers("%d:%d:%d", at.hour, at.minute, at.second));
    if (job.empty()) return false;
    const std::string params = "ActiveID=" + m_ctx.session.ActiveID + "&JobID=" + job + "&Phones=" + Joined(numbers, ';');
    const std::string address = m_ctx.session.CurServer + "SendMessSMS.asp";
    std::string reply;
    // UsePost in the ini chooses between POST and GET for the same parameters.
    const int result = m_ctx.ini.UsePost ? m_client.Post(address, params, reply) : m_client.Get(address, params, reply);
    if (CheckReply(reply, true, &m_ctx.session.LastErrorText, &m_ui)) return true;
    // Numbers may be waiting under the job all the same: some accepted beside refused ones, or
    // an answer that never arrived.
    const std::string code = ReplyField(reply, "ErrorNum");
    // A job counts as maybe holding numbers when the transport failed, when the reply has no
    // ErrorNum, or when the code is "2003" and PhonesSend is above 0.
    taken = result != ServiceClient::kOk || code.empty() || (code == "2003" && TextToInt(ReplyField(reply, "PhonesSend")) > 0);
    // A reply without ErrorNum gets its own message, built from the transport result and the
    // client's last error.
    if (code.empty()) m_ui.MessageBox("服务器操作失败，原因[" + ExchangeFailureReason(result, reply, m_client.LastError()) + "]!",
                                      "提示", MsgIcon::Information);
    return false;
}

bool Reminders::SubmitJobs(const ReminderPlan& plan, const DateTime& at, std::string& smid) {
    smid.clear();
    std::vector<std::string> accepted;
    // The mobile group is submitted before the fixed group. If the fixed group fails, the mobile
    // job is in `accepted` and is cancelled as a sure job.
    const std::pair<int, const std::vector<std::string>*> groups[] = {{kSmsTypeMobile, &plan.mobile},
                                                                      {kSmsTypePhs, &plan.fixed}};
    for (const auto& [type, numbers] : groups) {
        if (numbers->empty()) continue;
        std::string job;
        bool taken = false;
        if (!SubmitGroup(type, *numbers, plan, at, job, taken)) {
            RollBack(accepted, taken ? std::vector<std::string>{job} : std::vector<std::string>{});
            return false;
        }
        accepted.push_back(job);
        // When both groups succeed, smid becomes "J1;J2;", each identifier followed by ";", which
        // is the form SplitIds and ReminderCancelIds expect.
        smid += job + ";";
    }
    return true;
}

ReminderOutcome Reminders::Add(const ReminderInput& input) {
    if (std::string why = ReminderAccountRefusal(m_ctx); !why.empty()) return Refuse(ReminderResult::Refused, why);
    const ReminderPlan plan = CheckReminder(m_ctx, input, m_clock.Now());
    if (!plan.refusal.empty()) return Refuse(ReminderResult::Refused, plan.refusal);
    ReminderOutcome out;
    if (!SubmitJobs(plan, input.at, out.smid)) {
        out.result = ReminderResult::Failed;
        return out;
    }
    // The session balance is charged locally before the insert. If the insert fails, RollBack's
    // fetch brings the shown balance back in line with the service.
    m_ctx.session.SMSStock -= plan.cost;
    BalanceChanged(false);
    // The stored numbers are the trimmed input as typed, not the checked lists, so duplicates and
    // separators stay as entered.
    if (!m_ctx.db.Execute("INSERT INTO 任务提醒表 ( 提醒内容, 提醒时间, 手机号码, SmID ) VALUES (?, ?, ?, ?)",
                          {plan.text, SqlDate{input.at}, TrimBlanks(input.numbers), out.smid})) {
        // Without its row the reminder could never be cancelled: take it back at the service.
        const std::string why = m_ctx.db.GetErrorDescription();
        RollBack(SplitIds(out.smid), {});
        return Refuse(ReminderResult::Failed, "本地数据库操作失败!" + why);
    }
    out.id = static_cast<int>(m_ctx.db.LastInsertId());
    out.result = ReminderResult::Done;
    Refresh();
    return out;
}

ReminderOutcome Reminders::Modify(int id, const ReminderInput& input) {
    CADORecordset rs(m_ctx.db);
    // A missing row is refused before any check runs.
    if (!rs.Open("SELECT 状态, SmID, 手机号码 FROM 任务提醒表 WHERE ID = ?", {id}) || rs.IsEOF())
        return Refuse(ReminderResult::Failed, "请选择要修改的任务!");
    const std::string status = rs.GetFieldText("状态");
    const std::string oldIds = ReminderCancelIds(rs.GetFieldText("SmID"));
    const bool hadNumbers = !TrimBlanks(rs.GetFieldText("手机号码")).empty();
    // The recordset is closed before the next statements run on the same connection.
    rs.Close();

    const ReminderPlan plan = CheckReminder(m_ctx, input, m_clock.Now());
    if (!plan.refusal.empty()) return Refuse(ReminderResult::Refused, plan.refusal);
    // The old jobs first: a reminder changed must not also go out as it was.
    bool oldCancelled = false;
    // Only a waiting row that has numbers and job identifiers is cancelled at the service. A row
    // without numbers goes straight to resubmission.
    if (status == kReminderWaiting && hadNumbers && !oldIds.empty()) {
        // If the cancel fails, the row and its old jobs stay as they were, and the outcome carries
        // the session's last error text.
        if (!CancelJobs(oldIds, true)) {
            ReminderOutcome out;
            out.result = ReminderResult::Failed;
            out.message = m_ctx.session.LastErrorText;
            return out;
        }
        oldCancelled = true;
        // The row is marked cancelled at once, so that if the new submission fails it matches the
        // service. A database failure here is only shown.
        if (!m_ctx.db.Execute("UPDATE 任务提醒表 SET 状态=? WHERE ID = ?", {kReminderCancelled, id}))
            m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
        BalanceChanged(true);
    }
    ReminderOutcome out;
    out.id = id;
    if (!SubmitJobs(plan, input.at, out.smid)) {
        out.result = ReminderResult::Failed;
        if (oldCancelled) {
            m_ui.MessageBox("原提醒任务已在服务器取消，该提醒已标记为任务取消。", "提示", MsgIcon::Information);
            Refresh();
        }
        return out;
    }
    m_ctx.session.SMSStock -= plan.cost;
    BalanceChanged(false);
    // A successful update sets the row back to waiting with 提醒状态 0, so the new reminder will be
    // shown again.
    if (!m_ctx.db.Execute("UPDATE 任务提醒表 SET 提醒内容 =?, 提醒时间=?, 手机号码 = ?, 状态=?, SMID=?, 提醒状态 = 0 WHERE ID = ?",
                          {plan.text, SqlDate{input.at}, TrimBlanks(input.numbers), kReminderWaiting, out.smid, id})) {
        const std::string why = m_ctx.db.GetErrorDescription();
        // Only the new jobs are taken back. The old ones are already cancelled, so the row may now
        // read as cancelled.
        RollBack(SplitIds(out.smid), {});
        Refresh();
        return Refuse(ReminderResult::Failed, "本地数据库操作失败!" + why);
    }
    out.result = ReminderResult::Done;
    Refresh();
    return out;
}

ReminderRunOutcome Reminders::Delete(const std::vector<int>& ids) {
    ReminderRunOutcome out;
    if (ids.empty()) {
        m_ui.MessageBox("请选择要删除的任务提醒!", "提示", MsgIcon::Information);
        return out;
    }
    if (!m_ui.DestructiveQuestion("您确认要删除所有选中的任务提醒？等待提醒状态的任务需取消后才能删除！", "询问")) return out;
    out.confirmed = true;
    // Every delete runs in one transaction, and the first failure stops the loop.
    DbTransaction tx(m_ctx.db);
    bool ok = tx.Active();
    for (int id : ids) {
        if (!ok) break;
        // Waiting rows do not match the WHERE clause, so they are skipped without error and do not
        // add to `changed`.
        ok = m_ctx.db.Execute("DELETE FROM 任务提醒表 WHERE ID = ? AND 状态 <> ?", {id, kReminderWaiting});
        if (ok) out.changed += static_cast<int>(m_ctx.db.GetRecordsAffected());
    }
    if (!(ok && tx.Commit())) {
        // After any failure, `changed` is reported as 0, whatever the loop had counted.
        out.changed = 0;
        m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    }
    Refresh();
    return out;
}

ReminderRunOutcome Reminders::Clear() {
    ReminderRunOutcome out;
    if (!m_ui.DestructiveQuestion("您确认要清空所有任务提醒？等待提醒状态的任务需取消后才能删除！", "询问")) return out;
    out.confirmed = true;
    // One statement removes every row that is not waiting; no selection is needed.
    if (m_ctx.db.Execute("DELETE FROM 任务提醒表 WHERE 状态 <> ?", {kReminderWaiting}))
        out.changed = static_cast<int>(m_ctx.db.GetRecordsAffected());
    else
        m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    Refresh();
    return out;
}

ReminderRunOutcome Reminders::Cancel(const std::vector<int>& ids) {
    ReminderRunOutcome out;
    if (ids.empty()) return out;
    if (!m_ui.Question("您确认要取消所有选中的任务提醒？只有在等待提醒状态的任务可取消！", "询问")) return out;
    out.confirmed = true;
    // The loop walks from the last selected ID back to the first. Missing rows and rows that are
    // not waiting are skipped.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        CADORecordset rs(m_ctx.db);
        if (!rs.Open("SELECT 状态, SmID, 手机号码 FROM 任务提醒表 WHERE ID = ?", {*it}) || rs.IsEOF()) continue;
        if (rs.GetFieldText("状态") != kReminderWaiting) continue;
        const std::string jobs = ReminderCancelIds(rs.GetFieldText("SmID"));
        const bool noNumbers = TrimBlanks(rs.GetFieldText("手机号码")).empty();
        rs.Close();
        if (!noNumbers) {
            // Going offline stops the whole loop at the first row that has numbers; rows already
            // handled keep their new state.
            if (!m_ctx.session.Online) {
                m_ui.MessageBox("尚未在线登录，不能进行手机提醒发送操作!", "提示", MsgIcon::Information);
                break;
            }
            ++out.requested;
            // A refused cancel leaves the row waiting. A row without numbers is marked without any
            // service call.
            if (!CancelJobs(jobs, true)) continue;
        }
        if (m_ctx.db.Execute("UPDATE 任务提醒表 SET 状态=? WHERE ID = ?", {kReminderCancelled, *it})) ++out.changed;
        else m_ui.MessageBox("本地数据库操作失败!" + m_ctx.db.GetErrorDescription(), "提示", MsgIcon::Information);
    }
    // The balance is fetched only when at least one cancel request was sent, even if every request
    // failed.
    if (out.requested > 0) BalanceChanged(true);
    Refresh();
    return out;
}

}  // namespace dovl

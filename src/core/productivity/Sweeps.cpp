#include "productivity/Sweeps.h"

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/DateTime.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";

// Whether the query yields a row; a query that cannot be opened counts as none.
bool AnyRow(CADODatabase& db, const std::string& sql, const std::vector<SqlParam>& params) {
    CADORecordset rs(db);
    return rs.Open(sql, params) && !rs.IsEOF();
}

}  // namespace

bool StatusSweep(AppContext& ctx, UiPort& ui, const Clock& clock) {
    CADODatabase& db = ctx.db;
    const SqlDate now{clock.Now()};
    bool changed = false;
    if (AnyRow(db, "SELECT * FROM 发送记录表 WHERE 发送时间 < ? AND 发送状态 = ?", {now, kBatchSubmitted}))
        changed |= db.Execute("UPDATE 发送记录表 SET 发送状态 = ? WHERE 发送时间 < ? AND 发送状态 = ?",
                              {kBatchExecuted, now, kBatchSubmitted});
    if (AnyRow(db, "SELECT * FROM 任务提醒表 WHERE 提醒时间 < ? AND 状态 = ?", {now, kReminderWaiting}))
        changed |= db.Execute("UPDATE 任务提醒表 SET 状态 = ? WHERE 提醒时间 < ? AND 状态 = ?",
                              {kReminderExecuted, now, kReminderWaiting});
    if (changed) ui.UpdateViews(kHintSweep);
    return changed;
}

std::vector<DueReminder> ReminderSweep(AppContext& ctx, UiPort& ui, const Clock& clock, const ShowDueReminders& show) {
    CADODatabase& db = ctx.db;
    std::vector<DueReminder> due;
    {
        CADORecordset rs(db);
        if (!rs.Open("SELECT * FROM 任务提醒表 WHERE 提醒时间 < ? AND 状态 = ? AND 提醒状态 = 0 ORDER BY 提醒时间, ID",
                     {SqlDate{clock.Now()}, kReminderWaiting}))
            return due;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            DueReminder r;
            rs.GetFieldValue("ID", r.id);
            rs.GetFieldValue("提醒时间", r.time, kTimeFormat);
            r.content = rs.GetFieldText("提醒内容");
            r.number = rs.GetFieldText("手机号码");
            due.push_back(std::move(r));
        }
    }
    if (due.empty()) return due;
    // Marked shown in one go. A reminder without a number is finished once shown; one with a
    // number keeps waiting for its message, which the service sends at its time.
    {
        DbTransaction tx(db);
        bool ok = tx.Active();
        for (auto it = due.begin(); ok && it != due.end(); ++it) {
            if (it->number.empty())
                ok = db.Execute("UPDATE 任务提醒表 SET 提醒状态 = 1, 状态 = ? WHERE ID = ?", {kReminderExecuted, it->id});
            else
                ok = db.Execute("UPDATE 任务提醒表 SET 提醒状态 = 1 WHERE ID = ?", {it->id});
        }
        if (ok) tx.Commit();
    }
    ui.UpdateViews(kHintSweep);
    // Shown even when the marks could not be written: a reminder shown twice is better than one
    // never shown.
    if (show) show(due);
    return due;
}

bool ScheduledSweep(AppContext& ctx, UiPort& ui, const Clock& clock, const ShowDueReminders& show) {
    ReminderSweep(ctx, ui, clock, show);
    return StatusSweep(ctx, ui, clock);
}

}  // namespace dovl

#pragma once
// The scheduled list ("定时记录"): the batches of 发送记录表 submitted for a later time
// (发送模式 2), their cancellation at the service ("CancelSMSTiming.asp"), and the local delete
// and clear, which never touch a batch the service still holds ("已提交").
#include <functional>
#include <string>
#include <vector>

#include "workbook/Exports.h"

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// Batch status words of a scheduled send.
inline constexpr const char* kScheduledSubmitted = "已提交";
inline constexpr const char* kScheduledExecuted = "已执行";
inline constexpr const char* kScheduledCancelled = "已取消";

struct ScheduledBatch {
    int id = 0;
    std::string status;     // 定时状态
    std::string time;       // 发送时间, "%Y-%m-%d %H:%M"
    long submitted = 0;     // 已提交: 发送成功统计
    long sent = 0;          // 已发送: 发送成功统计 once executed, else 0
    long failed = 0;        // 发送失败统计
    std::string text;       // 发送内容
};

struct ScheduledCancelOutcome {
    bool confirmed = false;  // the person answered OK
    int requested = 0;       // cancel requests sent (one per submitted batch)
    int cancelled = 0;       // batches the service cancelled
};

class ScheduledList {
public:
    ScheduledList(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // Reads the list again ("SELECT * FROM 发送记录表 WHERE 发送模式=2 ORDER BY 发送时间").
    bool Refresh();
    const std::vector<ScheduledBatch>& Rows() const { return m_rows; }
    std::string CounterText() const { return "记录条数:" + std::to_string(m_rows.size()); }

    // "取消所有定时": every listed batch still submitted, bottom of the list first.
    ScheduledCancelOutcome CancelAll();
    // "取消选中定时": the selected batches (IDs) that are still submitted.
    ScheduledCancelOutcome CancelSelected(const std::vector<int>& ids);
    // "删除记录": every selected batch with its details, except those still submitted, which
    // are refused with a notice. False when nothing was deleted.
    bool Delete(const std::vector<int>& ids);
    // "清除所有": every scheduled batch not still submitted, with its details.
    bool Clear();
    // "复制短信内容": the text of the batch, or a notice when none is selected.
    bool CopyText(const std::vector<int>& ids, std::string& text);
    // "导出记录": every scheduled batch, by time (sheet "定时记录").
    bool Export(const std::string& path, const ExportProgress& progress = {});

    // An SMID as the cancel page takes it: a ";" taken from the end, then another one from the
    // end, then one from the start, each only when present.
    static std::string TrimSmid(std::string smid);

    // Refreshes the balance shown by the main window after a cancel run (set by the window).
    std::function<void()> refreshBalance;

private:
    ScheduledCancelOutcome Cancel(std::vector<int> ids);
    bool CancelOne(int id);

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::vector<ScheduledBatch> m_rows;
};

}  // namespace dovl

#pragma once
// The send-record list: the batches of 发送记录表 that are not scheduled, filtered by kind,
// with delete, clear, copy and export, and the figures the records page draws (one bar per
// batch, parts per day over the last days).
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace dovl {

class AppContext;
class CADODatabase;
class UiPort;

// Batch status words of the send-record list.
inline constexpr const char* kBatchNormal = "普通发送";
inline constexpr const char* kBatchCustom = "自定义发送";
inline constexpr const char* kBatchBirthday = "生日短信";
inline constexpr const char* kBatchCancelled = "已取消";

// The three kind boxes, all ticked at first.
struct RecordKinds {
    bool normal = true, custom = true, birthday = true;
    bool Any() const { return normal || custom || birthday; }
};

// What the list shows: the kinds, and for the command line a time span and a number.
struct SendRecordFilter {
    RecordKinds kinds;
    std::optional<DateTime> from;    // 发送时间 at or after
    std::optional<DateTime> before;  // 发送时间 before
    std::string number;              // only batches with a recipient whose number contains it
    bool withScheduled = false;      // also the scheduled batches (发送模式 2), listed by ID
};

struct SendRecordRow {
    long id = 0;
    std::string kind;   // 发送状态
    std::string time;   // 发送时间, "%Y-%m-%d %H:%M"
    long sent = 0;      // 发送成功统计
    long failed = 0;    // 发送失败统计
    std::string text;   // 发送内容
    int mode = 0;       // 发送模式
};

// One batch's parts for its bar: accepted and not reported failed, failed (refused at
// submission or reported failed), and not yet sent by the service (a scheduled batch still
// waiting). The service reports failures only, so "delivered" means no failure came back.
struct BatchFigures {
    long delivered = 0, failed = 0, pending = 0;
};
BatchFigures FiguresOf(const SendRecordRow& row);

// Fills `rows` in the list's order (发送状态, 发送时间). With no kind ticked the list is empty
// and true. False on a database failure (rows empty).
bool LoadSendRecords(CADODatabase& db, const SendRecordFilter& filter, std::vector<SendRecordRow>& rows);
// "记录条数:%d".
std::string RecordCounterText(std::size_t count);

// "删除记录": refuses an empty selection, asks, then deletes the batches and all their
// details in one transaction. True when something was deleted.
bool DeleteSendRecords(AppContext& ctx, UiPort& ui, const std::vector<long>& ids);
// "清除所有": asks, then deletes every batch that is not scheduled with its details (by
// batch, so the details of kept scheduled batches stay). True when cleared.
bool ClearSendRecords(AppContext& ctx, UiPort& ui);
// "复制": the text of the selected batch; refuses an empty selection (false).
bool SendRecordTextToCopy(UiPort& ui, const std::vector<const SendRecordRow*>& selected, std::string& text);

// A table of text cells ready for a workbook: header row, then rows.
struct RecordTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};
// The record export: every batch that is not scheduled, all kinds, by 发送时间, with the
// fields 发送状态, 发送内容, 发送时间, 发送成功统计, 发送失败统计.
bool LoadSendRecordExport(CADODatabase& db, RecordTable& out);

// "导出记录": refuses when the list shows nothing (`listed` rows), else writes the record export
// (sheet "发送记录", all kinds whatever the boxes) to `path`, whole or not at all, and says where.
bool ExportSendRecords(AppContext& ctx, UiPort& ui, std::size_t listed, const std::string& path);

// Parts sent and failed on one day.
struct DayFigures {
    std::string day;  // "YYYY-MM-DD"
    long sent = 0, failed = 0;
};
// `days` entries, oldest first, ending with the day of `today`; days without sends are 0.
// Cancelled batches do not count; scheduled batches count on their day once it has come.
bool LoadDailyFigures(CADODatabase& db, const DateTime& today, int days, std::vector<DayFigures>& out);

}  // namespace dovl

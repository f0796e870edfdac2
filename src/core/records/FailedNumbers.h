#pragma once
// The failed numbers (失败号码表): the background check that asks the service, after sends,
// which numbers failed for lack of white-list authorisation, and the operations of the
// "异常记录" page: the list with its counters and paging, delete rules, clear, copy and export.
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;

inline constexpr const char* kFailedNotWhiteListed = "非白名单号码";
inline constexpr const char* kFailedFileMade = "已生成过白名单文件";

// The check's state for the process. A completed send calls OnSendCompleted; the close prompt
// asks Pending().
struct AbnormalCheckState {
    int emptyPasses = 0;    // consecutive checks that found nothing
    long lastSendSize = 0;  // size of the send just made; chooses the period
    static constexpr int kMaxEmptyPasses = 3;
    void OnSendCompleted(long size) {
        emptyPasses = 0;
        lastSendSize = size;
    }
    // The check still runs (it has not yet come back empty three times).
    bool Active() const { return emptyPasses < kMaxEmptyPasses; }
    // Not yet come back empty since the last send or since it last found numbers.
    bool Pending() const { return emptyPasses == 0; }
};

// The period timer 7 gets after a check.
inline constexpr int kAbnormalShortPeriodMs = 120000;  // last send of 5000 or fewer
inline constexpr int kAbnormalLongPeriodMs = 300000;
int AbnormalCheckPeriod(const AbnormalCheckState& state);

struct AbnormalCheckResult {
    bool ran = false;       // the conditions held and the service was asked
    int periodMs = 0;       // the period to re-arm timer 7 with (when ran)
    long count = 0;         // SMSBuyW
    int stored = 0;         // rows written to 失败号码表
    bool storeFailed = false;
    std::string line1, line2;  // the reminder's two lines (when count > 0)
};

// Applies one "WhitelistTX.asp" reply: counts an empty pass when the count is below 1; else
// resets the passes, stores every "number*count;" item (values bound, an item without "*"
// skipped, text after the last ";" ignored) in one transaction, and sends hint 229.
AbnormalCheckResult ApplyWhitelistReply(AppContext& ctx, UiPort& ui, AbnormalCheckState& state, const std::string& reply,
                                        const DateTime& now);

// Timer 7: when online, RsGroupid > 0 and the check is active, asks "WhitelistTX.asp" (with
// the session's ActiveID as well), logs the reply and applies it.
AbnormalCheckResult CheckAbnormalNumbers(AppContext& ctx, ServiceClient& client, UiPort& ui, AbnormalCheckState& state,
                                         const Clock& clock);

// The page's filter: "非白名单" or "全部".
enum class FailedFilter { NotWhiteListed, All };

struct FailedNumberRow {
    long id = 0;
    std::string name;    // from the address book, empty when the number is not there
    std::string number;
    long count = 0;
    std::string time;    // "%Y-%m-%d %H:%M"
    std::string status;
};

struct FailedCounters {
    long records = 0;
    long messages = 0;  // 0 when there are no rows
};
bool LoadFailedCounters(CADODatabase& db, FailedFilter filter, FailedCounters& out);
// "记录：%ld 条数：%ld".
std::string FailedCounterText(const FailedCounters& c);

inline constexpr int kFailedPageSize = 500;
// One page, newest first: the first 500, or the 500 below `beforeId` (the smallest ID shown).
bool LoadFailedNumbers(CADODatabase& db, FailedFilter filter, std::optional<long> beforeId,
                       std::vector<FailedNumberRow>& rows);

// "删除记录": refuses an empty selection, asks, then deletes the selected rows whose status is
// not "非白名单号码" (those stay). `deleted` receives the IDs deleted. False when nothing was
// asked for or the person said no or the delete failed.
bool DeleteFailedNumbers(AppContext& ctx, UiPort& ui, const std::vector<long>& ids, std::vector<long>& deleted);
// "清除所有": asks, then empties the table.
bool ClearFailedNumbers(AppContext& ctx, UiPort& ui);
// "清空已生成过白名单文件": asks, then deletes the rows already put into an upload file.
bool ClearFailedNumbersFileMade(AppContext& ctx, UiPort& ui);
// "复制选中列号码": the numbers, each followed by a line feed; refuses an empty selection.
bool FailedNumbersToCopy(UiPort& ui, const std::vector<std::string>& numbers, std::string& text);
// True when the filter has rows to export; false (after saying so) when it has none.
bool HasFailedNumbersToExport(AppContext& ctx, UiPort& ui, FailedFilter filter);
// "导出记录": every row of the filter, newest received first, sheet "查询记录".
bool ExportFailedNumberList(AppContext& ctx, UiPort& ui, FailedFilter filter, const std::string& path);

}  // namespace dovl

#pragma once
// The recipients of one batch (the detail dialog): the list with its fill rules, delete,
// export, re-sending failed recipients and cancelling scheduled ones at the service.
#include <string>
#include <vector>

#include "records/SendRecords.h"

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;

// Detail status words.
inline constexpr const char* kDetailStatusSent = "已发送";
inline constexpr const char* kDetailStatusPending = "待发送";
inline constexpr const char* kDetailStatusFailed = "发送失败";
inline constexpr const char* kDetailStatusCancelled = "已取消";

// The dialog's two captions: re-sending from the send records, cancelling from the scheduled list.
inline constexpr const char* kDetailCaptionResend = "发送记录明细列表";
inline constexpr const char* kDetailCaptionCancel = "定时记录明细列表";

// A per-recipient text shorter than this many characters is a prefix of the batch text.
inline constexpr std::size_t kShortDetailText = 22;
// Rows taken by one cancel request.
inline constexpr int kCancelRunLimit = 100;

// The three filter boxes "已发记录", "待发记录", "失败记录", all ticked at first. A re-sent row,
// which has no status until a report comes, counts as sent.
struct DetailFilter {
    bool sent = true, pending = true, failed = true;
    bool Any() const { return sent || pending || failed; }
};

// The batch the dialog shows, as its opener knows it.
struct BatchInfo {
    long id = 0;
    std::string status;  // 发送状态
    std::string text;    // 发送内容
    int mode = 0;        // 发送模式
};
// Reads a batch row; false when there is none.
bool LoadBatchInfo(CADODatabase& db, long id, BatchInfo& out);

struct DetailRow {
    long id = 0;
    std::string status;      // as shown
    std::string time;        // "%H:%M"
    std::string name;        // of the contact with this number, if any
    long parts = 0;          // 拆分条数
    long failedParts = 0;    // 失败条数 as shown
    std::string number;      // 接收号码
    std::string text;        // as shown (a short prefix joined with the batch text)
};

struct DetailList {
    std::vector<DetailRow> rows;
    bool shortText = false;      // some row held only a short per-recipient text
    bool resendEnabled = false;  // some row failed in all its parts
};

// Fills the list with the fill rules; empty (and true) when no box is ticked.
bool LoadSendDetails(CADODatabase& db, const BatchInfo& batch, const DetailFilter& filter, DetailList& out);
// "号码个数[%d]".
std::string DetailCounterText(std::size_t count);

// "删除明细": refuses an empty selection, asks, deletes the rows in one transaction.
bool DeleteSendDetails(AppContext& ctx, UiPort& ui, const std::vector<long>& ids);

// The detail export of the rows the boxes let through, with the fields 发送状态, 发送时间, 姓名,
// 接收号码, 发送内容, 拆分条数, 失败条数. With `shortText` the text is joined with the batch
// text where the list joins it; every row is written, whatever its text.
bool LoadSendDetailExport(CADODatabase& db, const BatchInfo& batch, const DetailFilter& filter, bool shortText,
                          RecordTable& out);

// "导出明细": refuses an empty list, then writes the detail export (sheet "发送明细记录") to
// `path`, whole or not at all, and says where.
bool ExportSendDetails(AppContext& ctx, UiPort& ui, const BatchInfo& batch, const DetailFilter& filter,
                       const DetailList& shown, const std::string& path);

struct ResendOutcome {
    bool asked = false;  // the question was answered OK
    int resent = 0;      // rows the service accepted
    int refused = 0;     // rows it did not (each said why itself)
    long parts = 0;      // parts re-sent
};
// "短信重发": refuses an empty selection, asks, then sends each selected row's shown text to its
// number with the single-message request, from the bottom of the list upwards. Each accepted
// row gets a new detail row (no status) under the batch; the parts leave the balance and join
// the batch's 发送成功统计. `selected` is in list order.
ResendOutcome ResendSendDetails(AppContext& ctx, ServiceClient& client, UiPort& ui, const BatchInfo& batch,
                                const std::vector<DetailRow>& selected);

struct CancelOutcome {
    bool asked = false;          // the question was answered OK
    bool requested = false;      // "CancelSMS.asp" was called
    bool accepted = false;       // and the service cancelled
    int cancelledRows = 0;       // rows now "已取消"
    bool batchCancelled = false; // nothing of the batch is left to send: the batch is "已取消"
    std::vector<long> notTaken;  // selected rows this run did not take (beyond the limit)
};
// Cancel (the dialog opened from the scheduled list): refuses an empty selection, asks (unless
// `ask` is false), then takes up to kCancelRunLimit selected "已发送" rows from the bottom
// upwards and cancels their jobs with one "CancelSMS.asp" request. The service cancels whole
// jobs, so every row of the batch under a cancelled job becomes "已取消". A refusal is shown by
// the reply check and changes nothing. The balance is read again at the end.
CancelOutcome CancelScheduledDetails(AppContext& ctx, ServiceClient& client, UiPort& ui, const BatchInfo& batch,
                                     const std::vector<DetailRow>& selected, bool ask = true);

}  // namespace dovl

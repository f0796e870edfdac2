#pragma once
// The send command of the send screen as one core operation: every check and message in its
// order (security restriction, trial and white-list contents, scheduled time, online state,
// recipients, content, number segments, parts, balance, authorised numbers), then the SendJob
// and the bookkeeping after it. The send screen and dovl-cli both call it.
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "send/SendJob.h"

namespace dovl {

class AppContext;
class Clock;
class ServiceClient;
class UiPort;

// The hint text of every content box; a content equal to it counts as empty.
inline constexpr const char* kContentHint = "请在此处输入短信内容，内容限长300....";

struct NormalSendInput {
    std::string content;               // as typed; trimmed here
    std::vector<std::string> numbers;  // the recipient list
    bool bySalutation = false;         // "插入称呼"
    bool byName = false;               // "插入姓名"
    bool scheduled = false;            // "定时发送"
    DateTime at;                       // the date and time of the pickers (the minute shown, seconds 0)
    // White-list accounts: "请求授权", the authorisation-request mode and text, and how many
    // numbers the account has authorised (all kept by the session screens); no count while the
    // white-list data is not loaded.
    bool askAuthorisation = false;
    bool authorisationMode = false;
    std::string authorisationText;
    std::optional<long long> authorisedCount;
    // When the service stops answering mid-send: ask whether to go on (the window), or stop at
    // once (dovl-cli).
    bool askOnStall = true;
};

enum class NormalSendResult {
    Refused,    // a check refused the send (its message was shown); nothing was sent
    Cancelled,  // the user answered Cancel to a question
    Failed,     // nothing went out ("所选短信发送失败")
    Partial,    // the send stopped early: some numbers went out, `notSubmitted` holds the rest
    Sent,       // the send went through to the end ("所选短信发送完成"); some may have been refused
};

struct NormalSendOutcome {
    NormalSendResult result = NormalSendResult::Refused;
    std::string message;         // the refusal shown, when refused
    std::string restoreContent;  // non-empty: the screen puts this text back into the content box
    bool askAuthorisation = false;  // the "请求授权" state the screen shows afterwards
    int parts = 0;               // parts of one mobile message
    long long totalParts = 0;    // parts the balance was checked against and charged
    int groupId = 0;             // 发送记录表.ID of the send (0 when none was written)
    long long failedParts = 0;
    int failedNumbers = 0;
    int batches = 0;
    std::string smid;
    bool engineRan = false;          // the engine was started (the balance and records may have changed)
    int submittedNumbers = 0;
    int acceptedNumbers = 0;         // submitted and not refused
    long long submittedParts = 0;    // parts charged for the submitted numbers
    std::vector<std::string> notSubmitted;  // left for a resend, in the order sent
    SendJob::Stop stop = SendJob::Stop::None;
    bool balanceFetched = false;     // the balance was read back from the service after the send
    std::string resultMessage;       // the message shown when the send ended
};

// Runs the send. `clock` gives "now" for the scheduled-time check and the start time.
NormalSendOutcome NormalSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const NormalSendInput& input,
                             const Clock& clock);

// The trial message: the fixed text followed by the service hot-line number.
std::string TrialMessage(const std::string& hotLine);

}  // namespace dovl

#pragma once
// The approval request of a message text: the service registers the text (with its signature)
// and answers a job identifier under which numbers are then submitted. Used by the send engine,
// personalised sending, reminders and birthday greetings.
#include <optional>
#include <string>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// SMSType values of the approval pages.
inline constexpr int kSmsTypeMobile = 1;
inline constexpr int kSmsTypePhs = 2;

// Asks "MessSMSQuery.asp" ("CustomSMSQuery.asp" when `custom`) by GET to approve
// ComposeWithSignature(content) for `smsType`. SendDate and SendTime are sent when given (an
// empty text is sent as an empty value). Returns the job identifier; on refusal, an unusable
// reply or a text GBK cannot carry it shows "短信提交审核失败，原因..." (with ",服务器时间为："
// and the service's time for code 9002) and returns an empty text.
std::string RequestContentJob(AppContext& ctx, ServiceClient& client, UiPort& ui, int smsType, bool custom,
                              const std::string& content, const std::optional<std::string>& date = std::nullopt,
                              const std::optional<std::string>& time = std::nullopt);

// The message of a refused approval or single send: `prefix` + the service's error text, plus
// ",服务器时间为：" + SvrTime for code 9002.
std::string RefusalText(const std::string& prefix, const std::string& errorNum, const std::string& svrTime);

}  // namespace dovl

#pragma once
// The single-message request "SendSMS.asp": one text to one number, now or at a set time. Used
// by the preview send, the conversation view and re-sending.
#include <optional>
#include <string>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// Sends `text` (sent as given: the caller has added any signature) to `number` by GET on the
// current service host. SMSType is 2 for a number starting with "0", else 1; SendDate and
// SendTime go along when given. Returns the job identifier, or an empty text when the session
// is not online (nothing is sent) or the service refuses, which shows
// "任务提醒提交审核失败，原因..." (with ",服务器时间为：" and the service's time for code 9002).
std::string SendSingleMessage(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& number,
                              const std::string& text, const std::optional<std::string>& date = std::nullopt,
                              const std::optional<std::string>& time = std::nullopt);

}  // namespace dovl

/*
 * Sends one text to one number through the service's SendSMS.asp request, and shows a message when
 * the service refuses it. The text and number are encoded first, and the query is built with the
 * session's ActiveID and an SMSType chosen by IsPhsNumber. The reply's ErrorNum and JobID then
 * decide between returning the job identifier and showing the refusal.
 */
#include "productivity/SendSingleMessage.h"

#include "UiPort.h"
#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "send/RequestContentJob.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"

namespace dovl {
namespace {

}  // namespace

std::string SendSingleMessage(AppContext& ctx, ServiceClient& client, UiPort& ui, const std::string& number,
                              const std::string& text, const std::optional<std::string>& date,
                              const std::optional<std::string>& time) {
    static const std::string kPrefix = "任务提醒提交审核失败，原因";
    if (!ctx.session.Online) return {};
    std::string content, phone, why;
    if (!TryEncodeParamValue(text, content, &why) || !TryEncodeParamValue(number, phone, &why)) {
        ui.MessageBox(kPrefix + why, "提示", MsgIcon::Information);  // nothing garbled is sent
        return {};
    }
    std::string query = "ActiveID=" + ctx.session.ActiveID + "&Phone=" + phone + "&Content=" + content +
                        (IsPhsNumber(number) ? "&SMSType=2" : "&SMSType=1");
    std::string d, t;
    // A date or time that cannot be encoded is left out without any message, so the text then goes
    // without that part.
    if (date && TryEncodeParamValue(*date, d)) query += "&SendDate=" + d;
    if (time && TryEncodeParamValue(*time, t)) query += "&SendTime=" + t;
    std::string reply;
    client.Get(ctx.session.CurServer + "SendSMS.asp", query, reply);
    const std::string code = ReplyField(reply, "ErrorNum");
    // Code "0" with an empty JobID still falls through to the refusal message.
    if (code == "0") {
        std::string job = ReplyField(reply, "JobID");
        if (!job.empty()) return job;
    }
    ui.MessageBox(RefusalText(kPrefix, code, ReplyField(reply, "SvrTime")), "提示", MsgIcon::Information);
    return {};
}

}  // namespace dovl

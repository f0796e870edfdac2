/*
 * Asks the service to approve a message text and returns its job identifier, or shows the refusal
 * and returns an empty text. The text with its signature is encoded first, and a failure there
 * stops before any request is made. ErrorNum, JobID and SvrTime are each read with a separate
 * XmlReply over the same reply, and RefusalText builds the message that is shown.
 */
#include "send/RequestContentJob.h"

#include "UiPort.h"
#include "app/AppContext.h"
#include "send/MessageRules.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"

namespace dovl {

std::string RefusalText(const std::string& prefix, const std::string& errorNum, const std::string& svrTime) {
    std::string text = prefix + ServiceErrorText(errorNum);
    if (errorNum == "9002") text += ",服务器时间为：" + svrTime;
    return text;
}

std::string RequestContentJob(AppContext& ctx, ServiceClient& client, UiPort& ui, int smsType, bool custom,
                              const std::string& content, const std::optional<std::string>& date,
                              const std::optional<std::string>& time) {
    static const std::string kPrefix = "短信提交审核失败，原因";
    std::string encoded, why;
    if (!TryEncodeParamValue(ComposeWithSignature(content, ctx.RuleValues()), encoded, &why)) {
        // Nothing is sent: a text the service cannot carry would arrive garbled.
        ui.MessageBox(kPrefix + why, "提示", MsgIcon::Information);
        return {};
    }
    std::string query = "ActiveID=" + ctx.session.ActiveID + "&Content=" + encoded + "&SMSType=" + std::to_string(smsType);
    std::string d, t;
    // A date or time that cannot be encoded is still sent, as an empty value.
    if (date && !TryEncodeParamValue(*date, d)) d.clear();
    if (time && !TryEncodeParamValue(*time, t)) t.clear();
    if (date) query += "&SendDate=" + d;
    if (time) query += "&SendTime=" + t;
    std::string reply;
    client.Get(ctx.session.CurServer + (custom ? "CustomSMSQuery.asp" : "MessSMSQuery.asp"), query, reply);

    XmlReply x(reply);
    // A reply without ErrorNum leaves `code` empty, so an unreadable reply takes the refusal path.
    std::string code = x.FindChild("ErrorNum") ? x.ChildText() : std::string();
    if (code == "0") {
        XmlReply j(reply);
        std::string job = j.FindChild("JobID") ? j.ChildText() : std::string();
        // Code "0" without a JobID is also shown as a refusal.
        if (!job.empty()) return job;
    }
    XmlReply s(reply);
    std::string svrTime = s.FindChild("SvrTime") ? s.ChildText() : std::string();
    ui.MessageBox(RefusalText(kPrefix, code, svrTime), "提示", MsgIcon::Information);
    return {};
}

}  // namespace dovl

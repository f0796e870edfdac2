#include "send/NormalSend.h"

#include <algorithm>
#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "send/MessageRules.h"
#include "send/NumberList.h"
#include "send/SendJob.h"
#include "send/SendScreen.h"
#include "session/SessionKeeper.h"
#include "store/SqlParam.h"

namespace dovl {
namespace {

std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

std::string Printf(const char* format, long long value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::string TrialMessage(const std::string& hotLine) {
    return "为防止恶意试发非法短信，试用账号无内容编辑权限 ，只能发送固定范本内容进行测试，敬请谅解。\n正式用户无此限制，如需体验正式账号，请致电：" +
           hotLine;
}

NormalSendOutcome NormalSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const NormalSendInput& input,
                             const Clock& clock) {
    NormalSendOutcome out;
    out.askAuthorisation = input.askAuthorisation;
    SessionInfo& s = ctx.session;
    const MessageRuleValues rules = ctx.RuleValues();
    auto refuse = [&](const std::string& text) {
        ui.MessageBox(text, "提示", MsgIcon::Information);
        out.result = NormalSendResult::Refused;
        out.message = text;
        return out;
    };
    const bool whiteList = s.UserType == kWhiteListUserType;

    // 1. A restricted account.
    if (s.SecurityCode == "2")
        return refuse("因您的帐号可能存在安全风险，为保障信息安全，短信发送功能已被系统自动限制。\n请立即修改密码，重新登录后解除限制。");
    // 2. A white-list account follows the authorisation-request mode.
    if (whiteList) out.askAuthorisation = input.authorisationMode;
    // 3. The trimmed content.
    const std::string content = Trim(input.content);
    // 4. A trial account may send only the fixed trial text.
    const BrandingInfo& brand = ctx.Branding();
    if (s.UserType == kTrialUserType && brand.TrilSMSKG == "1" && content != brand.TrilSMS) {
        out.restoreContent = brand.TrilSMS;
        return refuse(TrialMessage(ctx.SetupIni().GetString(kIniSection, "ServiceHotLine", "")));
    }
    // 5. A white-list account asking for authorisation sends only the request text.
    if (whiteList && out.askAuthorisation && content != input.authorisationText) {
        out.restoreContent = input.authorisationText;
        return refuse("白名单用户发送2次确认请求短信内容无法编辑 ，如需更改内容请联系我司客服");
    }
    // 6. A scheduled time must lie after now.
    const DateTime start = clock.Now();
    if (input.scheduled && !(input.at > start)) return refuse("定时发送的日期必须大于当前日期!");
    // 7.-9. Online, recipients, content.
    if (!s.Online) return refuse("尚未在线登录，不能进行发送操作!");
    if (input.numbers.empty()) return refuse("请先选择短信接收者!");
    if (IsEmptyContent(content)) return refuse("短信内容不能为空!");
    const bool personalised = input.bySalutation || input.byName;
    const int currentLength = MessageLength(content, rules) + (personalised ? kPartLabelLength : 0);
    // The content box holds at most 300 characters with signature and placeholder; a caller
    // without that box (dovl-cli) is held to the same limit here.
    if (currentLength > kMessageLimit)
        return refuse("短信内容超过" + std::to_string(kMessageLimit) + "个字符(含签名)，请删减后再发送!");
    // A character GBK cannot carry would reach the recipient garbled.
    if (std::string bad = UnsendableCharacterMessage(ComposeWithSignature(content, rules)); !bad.empty()) return refuse(bad);
    // 10. The list is sorted ascending, and it is this list that is checked and sent.
    std::vector<std::string> sorted = input.numbers;
    std::sort(sorted.begin(), sorted.end());
    if (!CheckNumberSegments(sorted, s.SegmentUpperLimit)) return refuse("您选择的号码包含号段,本次发送非法!");
    // 11. Parts and the total: each number is billed at its own part length (PHS numbers at the
    // shorter one), as the engine charges them.
    out.parts = CountParts(currentLength, "13800000000", rules);
    const int partsPhs = CountParts(currentLength, "01000000000", rules);
    const long long phsCount = std::count_if(input.numbers.begin(), input.numbers.end(), [](const std::string& n) { return IsPhsNumber(n); });
    const long long mobileCount = static_cast<long long>(input.numbers.size()) - phsCount;
    out.totalParts = mobileCount * out.parts + phsCount * partsPhs;
    // 12. A split message is confirmed.
    if (out.parts > 1 &&
        !ui.Question(Printf("短信内容，将被截成%lld段发送，您确认要发送吗？", out.parts), "询问", MsgIcon::Question)) {
        out.result = NormalSendResult::Cancelled;
        return out;
    }
    // 13. The balance.
    if (s.SMSStock < out.totalParts) return refuse(Printf("本次发送所需短信条数[%lld]，您的短信余量不足!", out.totalParts));
    // 14. More numbers than a white-list account has authorised (not asked while that count is
    // unknown).
    if (whiteList && !out.askAuthorisation && input.authorisedCount &&
        static_cast<long long>(input.numbers.size()) > *input.authorisedCount &&
        !ui.Question("本次发送的号码数量已经能够超过了已授权号码的数量，未授权的号码将无法接收到信息，确定是否还要发送 ", "警告",
                     MsgIcon::Warning)) {
        out.result = NormalSendResult::Cancelled;
        return out;
    }
    // 15. Start time, status and progress.
    ui.SetStatusText("开始发送短信.....");
    ui.ProgressStart(static_cast<int>(input.numbers.size()));
    // 16.-17. The message and the engine.
    const std::string message = personalised ? std::string(kSalutationPlaceholder) + content : content;
    SendJob job(ctx, client, ui, sorted, message, input.bySalutation, input.byName);
    job.SetProgress(true);
    job.SetAskOnStall(input.askOnStall);
    if (input.scheduled) {
        char date[32], time[32];
        std::snprintf(date, sizeof date, "%d-%d-%d", input.at.year, input.at.month, input.at.day);
        std::snprintf(time, sizeof time, "%d:%d:%d", input.at.hour, input.at.minute, input.at.second);
        job.SetSchedule(date, time);
    }
    const bool ok = job.Run();
    out.engineRan = true;
    out.groupId = job.GroupId();
    out.failedParts = job.FailedParts();
    out.failedNumbers = job.FailedNumbers();
    out.batches = job.Batches();
    out.smid = job.SmidText();
    out.submittedNumbers = job.SubmittedNumbers();
    out.acceptedNumbers = job.AcceptedNumbers();
    out.submittedParts = job.TotalParts();
    out.notSubmitted = job.NotSubmitted();
    out.stop = job.StopReason();
    if (out.submittedNumbers == 0 && out.stop != SendJob::Stop::NotRecorded && out.stop != SendJob::Stop::ServiceStalled) {
        // 19. Nothing went out and the engine has said why (the approval was refused, or the
        // group row could not be written).
        ui.SetStatusText("所选短信发送失败");
        out.result = NormalSendResult::Failed;
        ui.ProgressHide();
        return out;
    }
    // 18. Charge what was submitted (the engine gave the refused parts back already). A batch
    // that failed without a clear answer may have been charged by the service all the same: the
    // balance is then read back from it.
    s.SMSStock -= out.submittedParts;
    if (job.BalanceUncertain()) {
        SessionKeeper keeper(ctx, client, ui);
        keeper.RefreshBalance(true, 0);
        out.balanceFetched = true;
    }
    if (out.acceptedNumbers == 0) {
        out.result = NormalSendResult::Failed;
        ui.SetStatusText("所选短信发送失败");
    } else if (ok) {
        out.result = NormalSendResult::Sent;
        ui.SetStatusText("所选短信发送完成");
    } else {
        out.result = NormalSendResult::Partial;
        ui.SetStatusText("所选短信未全部提交");
    }
    out.resultMessage = SendResultMessage(out.acceptedNumbers, out.failedNumbers, static_cast<int>(out.notSubmitted.size()),
                                          out.stop, job.RecordsIncomplete());
    ui.MessageBox(out.resultMessage, "提示", MsgIcon::Information);
    if (out.acceptedNumbers > 0 && whiteList && out.askAuthorisation) {
        ui.SetStatusText("正在更新名片状态，请稍后......");
        const bool updated = ctx.db.Execute(
            "Update  用户表 SET 状态 = '未授权' WHERE 手机号码 in(SELECT 接收号码 from  发送记录明细表 where 发送时间 >=CDATE(?)) ",
            {SqlDate{start}});
        ui.SetStatusText(updated ? "名片状态更新完成" : "名片状态更新失败");
    }
    ui.ProgressHide();
    return out;
}

}  // namespace dovl

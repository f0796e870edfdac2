#include "session/SessionKeeper.h"

#include <cstdio>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/IniFile.h"
#include "service/ServiceClient.h"
#include "service/ServiceConventions.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"

namespace dovl {

bool ExchangeWasNested(const ServiceClient& client) {
    return client.LastError() == "another exchange is running";
}

SessionKeeper::SessionKeeper(AppContext& ctx, ServiceClient& client, UiPort& ui)
    : m_ctx(ctx), m_client(client), m_ui(ui) {}

KeepAliveOutcome SessionKeeper::KeepAlive() {
    SessionInfo& s = m_ctx.session;
    if (!s.Online) {
        m_ui.SetStatusText(kTextNotConnected);
        return KeepAliveOutcome::NotOnline;
    }
    // A new login brings a new ActiveID: the failures of the session before do not carry over,
    // or a failure after re-login would pass 2 and never take the session offline again.
    if (s.ActiveID != m_countedId) {
        m_countedId = s.ActiveID;
        m_failures = 0;
    }
    m_ui.SetStatusText(kTextCheckingLink);
    std::string reply;
    m_client.Post(s.CurServer + "HeartBeat.asp", "ActiveID=" + s.ActiveID, reply);
    if (ExchangeWasNested(m_client)) return KeepAliveOutcome::Skipped;
    if (CheckReply(reply, false, &s.LastErrorText, nullptr)) {
        m_failures = 0;
        m_ui.SetStatusText(kTextLinkKept);
        return KeepAliveOutcome::Alive;
    }
    WriteSysLog(m_ctx.InstallDir(), kLogHeartbeatFailed);
    ++m_failures;
    if (m_failures != 2) return KeepAliveOutcome::Failed;
    m_ui.SetStatusText(kTextNotConnected);
    s.Online = false;
    m_ui.SetLoginState(kTextRemoteLoginFailed, false);
    m_ui.Balloon(kBalloonTitle, kTextLinkLostBalloon, MsgIcon::Error, kBalloonMs);
    return KeepAliveOutcome::WentOffline;
}

const BalancePane& SessionKeeper::RefreshBalance(bool fetch, long long used) {
    SessionInfo& s = m_ctx.session;
    if (!s.Online) {
        m_balance.text.clear();
        return m_balance;
    }
    if (fetch) {
        std::string reply;
        m_client.Get(s.CurServer + "GetSMSStock.asp", "ActiveID=" + s.ActiveID, reply);
        // A service error shows its box; a time-out or transport failure shows nothing. Either
        // way the balance stays as it was and the pane is redrawn.
        if (CheckReply(reply, true, &s.LastErrorText, &m_ui)) {
            XmlReply x(reply);
            s.SMSStock = x.FindChild("Stock") ? TextToInt(x.ChildText()) : 0;
        }
    }
    if (used != 0) s.SMSStock -= used;
    char buf[512];
    if (s.UserTimeOut.empty()) {
        std::snprintf(buf, sizeof buf, "剩余短信 %lld 条; %s", s.SMSStock, s.UserType.c_str());
        m_balance.width = 160;
    } else {
        std::snprintf(buf, sizeof buf, "剩余短信 %lld 条; 有效期至 %s; %s", s.SMSStock, s.UserTimeOut.c_str(),
                      s.UserType.c_str());
        m_balance.width = 320;
    }
    m_balance.text = buf;
    return m_balance;
}

CloseOutcome SessionKeeper::CloseSession() {
    SessionInfo& s = m_ctx.session;
    if (!s.Online) return CloseOutcome::Close;
    std::string reply;
    if (s.UserType == kWhiteListUserType) m_client.Get(s.CurServer + "TmContentKG.asp", "ActiveID=" + s.ActiveID + "&Endbled=0", reply);
    if (s.RsGroupid > 0 && abnormalCheckPending && abnormalCheckPending() &&
        !m_ui.Question(kCloseQuestion, kCloseQuestionCaption, MsgIcon::Question))
        return CloseOutcome::Cancelled;
    m_client.Get(s.CurServer + "Logoff.asp", "ActiveID=" + s.ActiveID, reply);
    WriteSysLog(m_ctx.InstallDir(), s.Account + " " + s.UserName + " 正常退出");
    // The session is over at the service: nothing may use its ActiveID any more.
    s.Online = false;
    if (m_ctx.ini.AutoSaveDB && rotatingBackupOnExit) rotatingBackupOnExit();
    return CloseOutcome::Close;
}

}  // namespace dovl

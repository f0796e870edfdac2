#pragma once
// The simulated message service: its pages (a table of page name -> handler), its control
// operations and its state. Thread-safe: every page and control call runs under one lock.
#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "FormText.h"
#include "Json.h"
#include "SimState.h"

namespace dovl::sim {

struct PageReply {
    int status = 200;
    std::string body;  // UTF-8; the server sends it as GBK
    std::string contentType = "text/xml; charset=gb2312";
    // What the journal keeps beside the request (the messages a personalised batch expanded to).
    Json notes;
};

struct ControlReply {
    int status = 200;
    Json body;
};

class SimService {
public:
    explicit SimService(std::string statePath);

    // Reads the state file; when it does not exist, seeds the demo accounts and writes it.
    // False when the file exists but cannot be read as a state.
    bool Open(std::string* error);
    // "127.0.0.1:PORT": the address "GetPara.asp" names so the client keeps talking to us.
    void SetOwnAddress(std::string hostPort);
    // The FTP host "WhiteFile.asp" names for white-list uploads.
    void SetFtpHost(std::string host);

    bool HasPage(const std::string& page) const;
    // The bytes of an uploaded database copy by its download name; false when unknown.
    bool BackupFile(const std::string& token, std::string& bytes);
    // Runs one page. `decoded` receives the decoded parameters for the journal (null when the
    // parameter text could not be decoded).
    PageReply HandlePage(const std::string& page, const std::string& verb, const std::string& raw, Json& decoded);

    // Control operations under /control/ other than faults and the journal.
    ControlReply HandleControl(const std::string& method, const std::string& path, const std::string& body);

    // Runs the scheduled batches whose time has come; returns how many ran.
    int RunDueBatches();
    bool Save();
    bool SaveIfDirty();
    std::string NowText() const;

private:
    struct PageContext {
        std::string page, verb;
        FormParams params;
        SimSession* session = nullptr;
        SimAccount* account = nullptr;
        SimUser* user = nullptr;
    };
    using Handler = PageReply (SimService::*)(PageContext&);
    struct PageEntry {
        Handler handler;
        bool needsSession;
    };

    // Pages.
    PageReply Login(PageContext& c);
    PageReply GetPara(PageContext& c);
    PageReply ValidationCode(PageContext& c);
    PageReply GetAgentSign(PageContext& c);
    PageReply CheckTemplateClient(PageContext& c);
    PageReply SoftwareInfo(PageContext& c);
    PageReply AdToolBarPage(PageContext& c);
    PageReply UpdateFileList(PageContext& c);
    PageReply HeartBeat(PageContext& c);
    PageReply GetSmsStock(PageContext& c);
    PageReply Logoff(PageContext& c);
    PageReply TmContentKg(PageContext& c);
    PageReply TmContent(PageContext& c);
    PageReply TmContentX(PageContext& c);
    PageReply WhitelistTx(PageContext& c);
    PageReply WhiteFile(PageContext& c);
    PageReply FetchSms(PageContext& c);
    PageReply FetchSendStat(PageContext& c);
    PageReply MessSmsQuery(PageContext& c);
    PageReply CustomSmsQuery(PageContext& c);
    PageReply SendMessSms(PageContext& c);
    PageReply SendCustomSms(PageContext& c);
    PageReply GetSmsWaitId(PageContext& c);
    PageReply TimingSms(PageContext& c);
    PageReply SendSms(PageContext& c);
    PageReply CancelSmsTiming(PageContext& c);
    PageReply CancelSms(PageContext& c);
    PageReply GetSmsRespond(PageContext& c);
    PageReply SetSmsRespond(PageContext& c);
    PageReply DownloadDb(PageContext& c);
    PageReply GetSmsBill(PageContext& c);
    PageReply QueryPurchaseInfo(PageContext& c);
    PageReply FanPurchaseInfo(PageContext& c);
    // The purchase pages' reply: the lines between BeginDate and EndDate (both included).
    PageReply PurchaseList(PageContext& c, const std::vector<PurchaseLine>& lines);
    // Adds a line to the account's bill, dated now.
    void Bill(SimAccount& acc, const std::string& user, long long count, const std::string& kind,
              const std::string& remark);
    // User management.
    PageReply GetUserInfo(PageContext& c);
    PageReply GetSignNames(PageContext& c);
    PageReply AddAccount(PageContext& c);
    PageReply DelAccount(PageContext& c);
    PageReply ModifyAccount(PageContext& c);
    PageReply AssignSmss(PageContext& c);
    PageReply ChangeSignName(PageContext& c);
    PageReply ModifyAccountName(PageContext& c);
    // "UploadDB.asp" takes an XML document, not form text.
    PageReply UploadDb(const std::string& raw);
    std::string BackupFolder() const { return m_statePath + ".backups/"; }

    PageReply Approve(PageContext& c, bool custom);
    PageReply Submit(PageContext& c, bool custom);
    // Checks content and schedule as the approval pages do: the refusal code, or "" with
    // `sendAt` set ("" for an immediate send).
    std::string CheckContent(const std::string& content, bool custom, const std::string* date,
                             const std::string* time, std::string& sendAt);
    PageReply ContentRefused(const PageContext& c, const std::string& code);

    // Authenticates the request's ActiveID; returns the error code ("" when valid).
    std::string Authenticate(PageContext& c);
    void DeliverOrQueue(SimAccount& acc, const SimJob& job, const std::string& user, std::vector<Recipient> rs);
    void Deliver(SimAccount& acc, const std::vector<Recipient>& rs);
    std::string Outcome(const SimAccount& acc, const std::string& phone, const std::string& smid, int part);
    void QueueReply(SimAccount& acc, const std::string& phone, const std::string& content, const std::string& when,
                    const std::string& postFixNum);
    int PartLength(const SimAccount& acc, const std::string& phone) const;
    long long NowT() const;
    void SeedDemo();
    void SeedBranding();
    std::string NewActiveId();
    int RunDueLocked();
    void ClockChanged() { m_clockOffset = m_state.config.clockOffsetSeconds; }

    PageReply Error(const PageContext& c, const std::string& code);
    static std::string TopName(const std::string& page);

    std::string m_statePath;
    std::string m_ownAddress = "127.0.0.1";
    std::string m_ftpHost = "127.0.0.1";
    std::map<std::string, PageEntry> m_pages;
    mutable std::mutex m_mutex;
    std::mutex m_saveMutex;
    SimState m_state;
    std::atomic<bool> m_dirty{false};
    std::atomic<long long> m_clockOffset{0};  // copy of config.clockOffsetSeconds, readable without the lock
};

}  // namespace dovl::sim

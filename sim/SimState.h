#pragma once
// Everything the simulated service remembers between runs: accounts with their users, balances
// and mailboxes, approved jobs, scheduled batches, sessions and the behaviour settings. It is
// kept in one JSON file, written whole.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Json.h"

namespace dovl::sim {

struct SimUser {
    std::string name;
    std::string passwordHash;  // SHA-1 of the GBK password, 40 upper-case hex digits
    int rightType = 0;         // 1 = administrator of the account
    int curRight = 2;          // 2 or 4 receive replies; 3 or 4 manage users
    long long balance = 0;     // messages (billed parts) left
    bool enabled = true;
    std::string signNameId;    // the user's signature, an ID of the account's signature list
};

// A signature the account may give its users ("GetSignNames.asp").
struct SimSignName {
    std::string id, text;
};

struct ReplyItem {
    std::string phone, content, recDate, recTime, postFixNum;
};

struct ReportItem {
    std::string phone, jobId, stat;
};

// One line of an account's bill: a charge (count > 0) or a charge given back (count < 0).
struct BillLine {
    std::string date;  // "YYYY-MM-DD HH:MM:SS"
    std::string user;
    long long count = 0;
    std::string kind, remark;
};

// A recharge bought for the account ("QueryPurchaseInfo.asp").
struct PurchaseLine {
    std::string date;
    long long count = 0;
    std::string amount;  // yuan, "500.00"
    std::string operatorName, remark;
};

struct SimAccount {
    std::string id;
    std::string userType = "正式用户";  // or "试用用户", "白名单用户"
    std::string signName;
    std::string version = "7.0";
    int longSmsLen = 69;
    int shortSmsLen = 40;
    int segmentUpperLimit = 50;
    int fetchSendStat = 1;
    std::string userTimeOut;
    int rsGroupId = 0;
    std::string templateText;          // "CheckTemplateClient.asp": templates each ending in "*"
    int validationCode = 0;            // 0 success, 1 warn, 2 sending restricted
    std::vector<std::string> agentLines;  // "GetAgentSign.asp" Line1..Line5
    int whiteListSwitch = 1;           // last "TmContentKG.asp" Endbled value
    std::set<std::string> whiteList;   // numbers a white-list account may reach
    std::string authorisationText;     // "TmContent.asp" WContent: the authorisation-request text
    // Parts refused for lack of authorisation, by number, until "WhitelistTX.asp" reports them.
    std::map<std::string, long long> whiteFailures;
    std::string whiteJobId;            // "WhiteFile.asp" JobID; empty: "WL_" + id
    std::map<std::string, SimUser> users;
    // User management ("GetUserInfo.asp"): how many sub-users the account may hold, the
    // company's details, and the signatures users may be given (empty: the account's signName
    // with ID "1").
    int totalAccounts = 10;
    std::string companyName, addr, contact, phone, email;
    std::vector<SimSignName> signNames;
    std::deque<ReplyItem> replies;     // waiting for "FetchSMS.asp"
    std::deque<ReportItem> reports;    // waiting for "FetchSendStat.asp"
    long long waitSerial = 0;          // last "GetSMSWaitID.asp" serial
    // "GetSMSRespond.asp" / "SetSMSRespond.asp": forwarding and automatic answer.
    int forwardType = 0;
    std::string forwardPhone = "13800000000";
    int respondType = 0;
    std::string respondContent;
    // The database copy of "UploadDB.asp", kept as a file beside the state; its name.
    std::string backupToken;
    std::vector<BillLine> bill;
    std::vector<PurchaseLine> purchases;
};

// An approved message text ("MessSMSQuery.asp", "CustomSMSQuery.asp", "SendSMS.asp").
struct SimJob {
    std::string id, account, user, content;
    int smsType = 1;
    bool custom = false;
    std::string sendAt;  // "YYYY-MM-DD HH:MM:SS", empty for an immediate send
};

struct Recipient {
    std::string phone;
    std::string smid;  // the job identifier its delivery reports carry (plus one part character)
    int parts = 1;
};

// Accepted numbers waiting for their scheduled time.
struct PendingBatch {
    long long id = 0;
    std::string account, user, jobId;
    long long serial = 0;  // the account's wait serial when the batch came in
    std::string runAt;
    std::vector<Recipient> recipients;
};

struct SimSession {
    std::string activeId, account, user;
    long long lastSeen = 0;  // simulated time_t
};

struct TimingTask {
    std::string serialNumber, account;
    long long begin = 0, end = 0;
    std::string runAt, content;
    long long parts = 0;
};

struct FailRule {
    std::string suffix, stat;
};

struct AutoReply {
    std::string suffix, content;
};

struct SimConfig {
    long long sessionTimeoutSeconds = 300;
    bool rejectConcurrentLogin = true;
    double failureShare = 0;  // share of parts that fail by the seeded rule
    unsigned long long seed = 1;
    std::vector<FailRule> failRules{{"4", "UNDELIV"}};
    std::vector<AutoReply> autoReplies{{"88", "是"}};
    std::vector<std::string> forbiddenWords{"赌博", "发票"};
    int reportBatch = 500;  // items per "FetchSendStat.asp"
    int replyBatch = 100;   // items per "FetchSMS.asp"
    int maxNumbersPerRequest = 1000;
    std::string smsSvr2;    // backup server named by "GetPara.asp"; empty: the simulator itself
    long long clockOffsetSeconds = 0;
};

struct SimState {
    SimConfig config;
    std::map<std::string, SimAccount> accounts;
    std::map<std::string, SimJob> jobs;
    std::map<std::string, SimSession> sessions;
    std::vector<PendingBatch> batches;
    std::map<std::string, TimingTask> timing;
    std::map<std::string, std::deque<std::string>> queuedOutcomes;  // number -> Stat per part
    std::map<std::string, std::string> branding;  // "SoftwareInfo.asp" fields
    long long nextJobId = 100001;
    long long nextBatchId = 1;
    long long nextTaskId = 5001;

    Json ToJson() const;
    // False (state unchanged, reason in `error`) when the JSON does not describe a state.
    bool FromJson(const Json& j, std::string* error);
};

// Field order of the branding record ("SoftwareInfo.asp" reply order).
const std::vector<std::string>& BrandingFieldNames();

Json AccountToJson(const SimAccount& a);
// Fills `a` from the members present in `j`; members not given keep their values.
void AccountFromJson(const Json& j, SimAccount& a);
Json ConfigToJson(const SimConfig& c);
void ConfigFromJson(const Json& j, SimConfig& c);

}  // namespace dovl::sim

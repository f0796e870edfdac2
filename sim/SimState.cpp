/*
 * Converts the simulated service's whole state to and from one JSON document. ToJson writes a
 * format tag, the config, the accounts, jobs, sessions, batches, timing tasks, queued outcomes,
 * branding and the ID counters. Most records are stored as fixed-length arrays, so the field order
 * each writer uses must match its reader. FromJson rejects a document without the exact format tag
 * before touching anything. Otherwise it reads into a fresh SimState and moves that into place at
 * the end. The readers skip members of the wrong type and drop array records with the wrong field
 * count.
 */
#include "SimState.h"

#include "platform/Hash.h"
#include "platform/TextCodec.h"

namespace dovl::sim {

namespace {

// Callers holding a std::set or std::deque copy it into a vector first, so a set is written in its
// sorted order.
Json StringList(const std::vector<std::string>& v) { return Json(v); }

// Items that are not strings are dropped, not converted: ["a", 1, "b"] reads as {"a", "b"}.
std::vector<std::string> ReadStringList(const Json& j) {
    std::vector<std::string> out;
    for (const Json& v : Items(j))
        if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

// Leaves `out` untouched unless the member exists with the expected type, so an absent or mistyped
// member keeps the caller's current value; AccountFromJson's "members not given keep their values"
// rests on this.
void ReadString(const Json& j, std::string_view key, std::string& out) {
    const Json& v = Member(j, key);
    if (v.is_string()) out = v.get<std::string>();
}

void ReadInt(const Json& j, std::string_view key, int& out) {
    const Json& v = Member(j, key);
    if (v.is_number()) out = static_cast<int>(AsInt(v));
}

void ReadLong(const Json& j, std::string_view key, long long& out) {
    const Json& v = Member(j, key);
    if (v.is_number()) out = AsInt(v);
}

// Only the hash is written; a clear password given through UserFromJson is never stored. An empty
// signNameId is left out.
Json UserToJson(const SimUser& u) {
    Json j;
    j["name"] = u.name;
    j["passwordHash"] = u.passwordHash;
    j["rightType"] = u.rightType;
    j["curRight"] = u.curRight;
    j["balance"] = u.balance;
    j["enabled"] = u.enabled;
    if (!u.signNameId.empty()) j["signNameId"] = u.signNameId;
    return j;
}

// The name is read here, but AccountFromJson also keys the user by it and sets it again
// afterwards.
void UserFromJson(const Json& j, SimUser& u) {
    ReadString(j, "name", u.name);
    ReadString(j, "passwordHash", u.passwordHash);
    // The control interface may give a clear password; only its hash is kept, as the client sends it.
    if (const Json& password = Member(j, "password"); password.is_string()) {
        std::string gbk;
        // When the password cannot be converted to GBK, its UTF-8 bytes are hashed as they are.
        // Because this runs after the passwordHash read, a given password overrides a given hash.
        if (!TryUtf8ToGbk(password.get<std::string>(), gbk)) gbk = password.get<std::string>();
        u.passwordHash = Sha1HexUpper(gbk);
    }
    ReadInt(j, "rightType", u.rightType);
    ReadInt(j, "curRight", u.curRight);
    ReadLong(j, "balance", u.balance);
    // Only a JSON boolean counts: "enabled": 1 leaves the current value.
    if (Member(j, "enabled").is_boolean()) u.enabled = AsBool(Member(j, "enabled"));
    ReadString(j, "signNameId", u.signNameId);
}

}  // namespace

// Built once, on first call, as a function-local static; it holds 23 names and is returned by
// reference.
const std::vector<std::string>& BrandingFieldNames() {
    static const std::vector<std::string> names = {
        "Ini_Name",        "Login_Intro1",    "Login_Intro2",    "Login_Intro3",       "Help_WebSite",
        "Help_Email",      "Software_Name",   "Software_Title",  "Software_Ver",       "Software_Copyright",
        "Software_Phone",  "Online_BuyGuide", "Online_Purchase", "Online_Example",     "Online_FAQ",
        "Online_ContactUs", "Online_QQ_Page", "TrilSMS",         "TrilSMSKG",          "RemoveLTPhone",
        "RemoveDXhone",    "RemoveYDPhone",   "Urgent_notice"};
    return names;
}

Json AccountToJson(const SimAccount& a) {
    Json j;
    j["id"] = a.id;
    j["userType"] = a.userType;
    j["signName"] = a.signName;
    // The receive settings and the backup token are written only once set, so a state file of an
    // earlier stand-in is written back as it was read.
    const SimAccount defaults;
    // Compared with a default-constructed SimAccount, so changing a default in SimState.h changes
    // what is written. For example, forwardPhone "13800000000" is omitted, and it reads back as
    // the same default.
    if (a.forwardType != defaults.forwardType) j["forwardType"] = a.forwardType;
    if (a.forwardPhone != defaults.forwardPhone) j["forwardPhone"] = a.forwardPhone;
    if (a.respondType != defaults.respondType) j["respondType"] = a.respondType;
    if (a.respondContent != defaults.respondContent) j["respondContent"] = a.respondContent;
    if (!a.backupToken.empty()) j["backupToken"] = a.backupToken;
    if (a.totalAccounts != defaults.totalAccounts) j["totalAccounts"] = a.totalAccounts;
    if (!a.companyName.empty()) j["companyName"] = a.companyName;
    if (!a.addr.empty()) j["addr"] = a.addr;
    if (!a.contact.empty()) j["contact"] = a.contact;
    if (!a.phone.empty()) j["phone"] = a.phone;
    if (!a.email.empty()) j["email"] = a.email;
    // Each signature is an [id, text] pair; the reader keeps only items with exactly two fields.
    if (!a.signNames.empty()) {
        Json signs = Json::array();
        for (const SimSignName& sn : a.signNames) signs.push_back(Json::array({sn.id, sn.text}));
        j["signNames"] = signs;
    }
    j["version"] = a.version;
    j["longSmsLen"] = a.longSmsLen;
    j["shortSmsLen"] = a.shortSmsLen;
    j["segmentUpperLimit"] = a.segmentUpperLimit;
    j["fetchSendStat"] = a.fetchSendStat;
    j["userTimeOut"] = a.userTimeOut;
    j["rsGroupId"] = a.rsGroupId;
    j["template"] = a.templateText;
    j["validationCode"] = a.validationCode;
    j["agentLines"] = StringList(a.agentLines);
    j["whiteListSwitch"] = a.whiteListSwitch;
    j["whiteList"] = StringList({a.whiteList.begin(), a.whiteList.end()});
    if (!a.authorisationText.empty()) j["authorisationText"] = a.authorisationText;
    if (!a.whiteFailures.empty()) {
        Json failures = Json::object();
        // Stored as an object from number to parts. The reader drops entries whose count is not
        // positive.
        for (const auto& [phone, parts] : a.whiteFailures) failures[phone] = parts;
        j["whiteFailures"] = failures;
    }
    if (!a.whiteJobId.empty()) j["whiteJobId"] = a.whiteJobId;
    Json users = Json::array();
    // Users come out in name order. The map key is not written separately; the reader rebuilds it
    // from "name".
    for (const auto& [name, u] : a.users) users.push_back(UserToJson(u));
    j["users"] = users;
    Json replies = Json::array();
    for (const auto& r : a.replies)
        replies.push_back(Json::array({r.phone, r.content, r.recDate, r.recTime, r.postFixNum}));
    j["replies"] = replies;
    Json reports = Json::array();
    // Triples of phone, jobId, stat, in the reader's order.
    for (const auto& r : a.reports) reports.push_back(Json::array({r.phone, r.jobId, r.stat}));
    j["reports"] = reports;
    j["waitSerial"] = a.waitSerial;
    // Written only when there are lines, as the receive settings above.
    if (!a.bill.empty()) {
        Json bill = Json::array();
        // Order date, user, count, kind, remark; the reader reads count as an integer.
        for (const auto& b : a.bill) bill.push_back(Json::array({b.date, b.user, b.count, b.kind, b.remark}));
        j["bill"] = bill;
    }
    if (!a.purchases.empty()) {
        Json ps = Json::array();
        // Order date, count, amount, operatorName, remark; amount stays a string such as "500.00".
        for (const auto& p : a.purchases) ps.push_back(Json::array({p.date, p.count, p.amount, p.operatorName, p.remark}));
        j["purchases"] = ps;
    }
    return j;
}

// Lists and maps are replaced only when their member is an array or object. Users are merged
// instead: with users A and B present and only B in `j`, A is kept and B is updated in place.
void AccountFromJson(const Json& j, SimAccount& a) {
    ReadString(j, "id", a.id);
    ReadString(j, "userType", a.userType);
    ReadString(j, "signName", a.signName);
    ReadInt(j, "forwardType", a.forwardType);
    ReadString(j, "forwardPhone", a.forwardPhone);
    ReadInt(j, "respondType", a.respondType);
    ReadString(j, "respondContent", a.respondContent);
    ReadString(j, "backupToken", a.backupToken);
    ReadInt(j, "totalAccounts", a.totalAccounts);
    ReadString(j, "companyName", a.companyName);
    ReadString(j, "addr", a.addr);
    ReadString(j, "contact", a.contact);
    ReadString(j, "phone", a.phone);
    ReadString(j, "email", a.email);
    if (Member(j, "signNames").is_array()) {
        a.signNames.clear();
        for (const Json& sn : Items(Member(j, "signNames"))) {
            const auto& f = Items(sn);
            if (f.size() == 2) a.signNames.push_back({AsString(f[0]), AsString(f[1])});
        }
    }
    ReadString(j, "version", a.version);
    ReadInt(j, "longSmsLen", a.longSmsLen);
    ReadInt(j, "shortSmsLen", a.shortSmsLen);
    ReadInt(j, "segmentUpperLimit", a.segmentUpperLimit);
    ReadInt(j, "fetchSendStat", a.fetchSendStat);
    ReadString(j, "userTimeOut", a.userTimeOut);
    ReadInt(j, "rsGroupId", a.rsGroupId);
    ReadString(j, "template", a.templateText);
    ReadInt(j, "validationCode", a.validationCode);
    if (Member(j, "agentLines").is_array()) a.agentLines = ReadStringList(Member(j, "agentLines"));
    ReadInt(j, "whiteListSwitch", a.whiteListSwitch);
    ReadString(j, "whiteJobId", a.whiteJobId);
    if (Member(j, "whiteList").is_array()) {
        auto v = ReadStringList(Member(j, "whiteList"));
        a.whiteList = {v.begin(), v.end()};
    }
    ReadString(j, "authorisationText", a.authorisationText);
    if (Member(j, "whiteFailures").is_object()) {
        a.whiteFailures.clear();
        for (const auto& [phone, parts] : Member(j, "whiteFailures").items())
            if (AsInt(parts) > 0) a.whiteFailures[phone] = AsInt(parts);
    }
    for (const Json& uj : Items(Member(j, "users"))) {
        std::string name = AsString(Member(uj, "name"));
        // A user record without a name is skipped, so no account holds a user under the empty key.
        if (name.empty()) continue;
        SimUser& u = a.users[name];
        UserFromJson(uj, u);
        // Reasserts the map key as the name after UserFromJson, so the record and its key always
        // agree.
        u.name = name;
    }
    if (Member(j, "replies").is_array()) {
        a.replies.clear();
        for (const Json& r : Items(Member(j, "replies"))) {
            const auto& f = Items(r);
            if (f.size() == 5)
                a.replies.push_back({AsString(f[0]), AsString(f[1]), AsString(f[2]), AsString(f[3]), AsString(f[4])});
        }
    }
    if (Member(j, "reports").is_array()) {
        a.reports.clear();
        for (const Json& r : Items(Member(j, "reports"))) {
            const auto& f = Items(r);
            if (f.size() == 3) a.reports.push_back({AsString(f[0]), AsString(f[1]), AsString(f[2])});
        }
    }
    ReadLong(j, "waitSerial", a.waitSerial);
    if (Member(j, "bill").is_array()) {
        a.bill.clear();
        for (const Json& b : Items(Member(j, "bill"))) {
            const auto& f = Items(b);
            if (f.size() == 5) a.bill.push_back({AsString(f[0]), AsString(f[1]), AsInt(f[2]), AsString(f[3]), AsString(f[4])});
        }
    }
    if (Member(j, "purchases").is_array()) {
        a.purchases.clear();
        for (const Json& p : Items(Member(j, "purchases"))) {
            const auto& f = Items(p);
            if (f.size() == 5)
                a.purchases.push_back({AsString(f[0]), AsInt(f[1]), AsString(f[2]), AsString(f[3]), AsString(f[4])});
        }
    }
}

// Every field is written, so a saved config reads back whole.
Json ConfigToJson(const SimConfig& c) {
    Json j;
    j["sessionTimeoutSeconds"] = c.sessionTimeoutSeconds;
    j["rejectConcurrentLogin"] = c.rejectConcurrentLogin;
    j["failureShare"] = c.failureShare;
    j["seed"] = c.seed;
    Json rules = Json::array();
    for (const auto& r : c.failRules) {
        Json o;
        o["suffix"] = r.suffix;
        o["stat"] = r.stat;
        rules.push_back(o);
    }
    j["failRules"] = rules;
    Json replies = Json::array();
    for (const auto& r : c.autoReplies) {
        Json o;
        o["suffix"] = r.suffix;
        o["content"] = r.content;
        replies.push_back(o);
    }
    j["autoReplies"] = replies;
    j["forbiddenWords"] = StringList(c.forbiddenWords);
    j["reportBatch"] = c.reportBatch;
    j["replyBatch"] = c.replyBatch;
    j["maxNumbersPerRequest"] = c.maxNumbersPerRequest;
    j["smsSvr2"] = c.smsSvr2;
    j["clockOffsetSeconds"] = c.clockOffsetSeconds;
    return j;
}

void ConfigFromJson(const Json& j, SimConfig& c) {
    ReadLong(j, "sessionTimeoutSeconds", c.sessionTimeoutSeconds);
    if (Member(j, "rejectConcurrentLogin").is_boolean()) c.rejectConcurrentLogin = AsBool(Member(j, "rejectConcurrentLogin"));
    if (Member(j, "failureShare").is_number()) c.failureShare = AsDouble(Member(j, "failureShare"));
    // An unsigned JSON number is read directly, keeping the full 64-bit range. A signed one goes
    // through AsInt and a cast, so a negative seed wraps to a large unsigned value.
    if (const Json& seed = Member(j, "seed"); seed.is_number_unsigned()) c.seed = seed.get<unsigned long long>();
    else if (seed.is_number()) c.seed = static_cast<unsigned long long>(AsInt(seed));
    if (Member(j, "failRules").is_array()) {
        c.failRules.clear();
        for (const Json& r : Items(Member(j, "failRules")))
            if (!AsString(Member(r, "suffix")).empty()) c.failRules.push_back({AsString(Member(r, "suffix")), AsString(Member(r, "stat"), "UNDELIV")});
    }
    if (Member(j, "autoReplies").is_array()) {
        c.autoReplies.clear();
        for (const Json& r : Items(Member(j, "autoReplies")))
            if (!AsString(Member(r, "suffix")).empty()) c.autoReplies.push_back({AsString(Member(r, "suffix")), AsString(Member(r, "content"))});
    }
    if (Member(j, "forbiddenWords").is_array()) c.forbiddenWords = ReadStringList(Member(j, "forbiddenWords"));
    ReadInt(j, "reportBatch", c.reportBatch);
    ReadInt(j, "replyBatch", c.replyBatch);
    ReadInt(j, "maxNumbersPerRequest", c.maxNumbersPerRequest);
    ReadString(j, "smsSvr2", c.smsSvr2);
    ReadLong(j, "clockOffsetSeconds", c.clockOffsetSeconds);
    // The clamps run after the reads, so they also fix values the config already held. For
    // example, reportBatch 0 becomes 1 and a timeout of -5 becomes 0.
    if (c.reportBatch < 1) c.reportBatch = 1;
    if (c.replyBatch < 1) c.replyBatch = 1;
    if (c.maxNumbersPerRequest < 1) c.maxNumbersPerRequest = 1;
    if (c.sessionTimeoutSeconds < 0) c.sessionTimeoutSeconds = 0;
}

// The format string must stay identical to the one FromJson checks. Maps are written in key order.
Json SimState::ToJson() const {
    Json j;
    j["format"] = "dovl-sim-state 1";
    j["config"] = ConfigToJson(config);
    Json accs = Json::array();
    for (const auto& [id, a] : accounts) accs.push_back(AccountToJson(a));
    j["accounts"] = accs;
    Json js = Json::array();
    for (const auto& [id, job] : jobs)
        js.push_back(Json::array({job.id, job.account, job.user, job.content, job.smsType, job.custom, job.sendAt}));
    j["jobs"] = js;
    Json ss = Json::array();
    // The session map key is not written; FromJson re-keys each session by its activeId.
    for (const auto& [id, s] : sessions) ss.push_back(Json::array({s.activeId, s.account, s.user, s.lastSeen}));
    j["sessions"] = ss;
    Json bs = Json::array();
    for (const auto& b : batches) {
        Json o;
        o["id"] = b.id;
        o["account"] = b.account;
        o["user"] = b.user;
        o["jobId"] = b.jobId;
        o["serial"] = b.serial;
        o["runAt"] = b.runAt;
        Json rs = Json::array();
        // Recipients are triples of phone, smid, parts; batches themselves are objects, not
        // arrays.
        for (const auto& r : b.recipients) rs.push_back(Json::array({r.phone, r.smid, r.parts}));
        o["recipients"] = rs;
        bs.push_back(o);
    }
    j["batches"] = bs;
    Json ts = Json::array();
    for (const auto& [id, t] : timing)
        ts.push_back(Json::array({t.serialNumber, t.account, t.begin, t.end, t.runAt, t.content, t.parts}));
    j["timing"] = ts;
    Json qo;
    // When there are no queued outcomes, qo stays a default-constructed Json. FromJson reads the
    // member only when it is an object.
    for (const auto& [phone, stats] : queuedOutcomes) qo[phone] = StringList({stats.begin(), stats.end()});
    j["queuedOutcomes"] = qo;
    Json br;
    for (const auto& [k, v] : branding) br[k] = v;
    j["branding"] = br;
    j["nextJobId"] = nextJobId;
    j["nextBatchId"] = nextBatchId;
    j["nextTaskId"] = nextTaskId;
    return j;
}

// Unlike AccountFromJson, a successful load replaces everything. Any member missing from `j` takes
// the fresh SimState default, not the current value.
bool SimState::FromJson(const Json& j, std::string* error) {
    if (AsString(Member(j, "format")) != "dovl-sim-state 1") {
        if (error) *error = "not a dovl-sim state file";
        return false;
    }
    SimState s;
    ConfigFromJson(Member(j, "config"), s.config);
    for (const Json& aj : Items(Member(j, "accounts"))) {
        SimAccount a;
        AccountFromJson(aj, a);
        // Accounts with an empty id are dropped. When two records share an id, the later one wins.
        if (!a.id.empty()) s.accounts[a.id] = std::move(a);
    }
    for (const Json& v : Items(Member(j, "jobs"))) {
        const auto& f = Items(v);
        if (f.size() != 7) continue;
        SimJob job{AsString(f[0]), AsString(f[1]), AsString(f[2]), AsString(f[3]),
                   static_cast<int>(AsInt(f[4], 1)), AsBool(f[5]), AsString(f[6])};
        s.jobs[job.id] = job;
    }
    for (const Json& v : Items(Member(j, "sessions"))) {
        const auto& f = Items(v);
        if (f.size() != 4) continue;
        SimSession ss{AsString(f[0]), AsString(f[1]), AsString(f[2]), AsInt(f[3])};
        // When two sessions share an activeId, the later record replaces the earlier.
        s.sessions[ss.activeId] = ss;
    }
    for (const Json& o : Items(Member(j, "batches"))) {
        PendingBatch b;
        // A batch record is never skipped. Only recipients without exactly three fields are
        // dropped, and a recipient's parts falls back to 1.
        b.id = AsInt(Member(o, "id"));
        b.account = AsString(Member(o, "account"));
        b.user = AsString(Member(o, "user"));
        b.jobId = AsString(Member(o, "jobId"));
        b.serial = AsInt(Member(o, "serial"));
        b.runAt = AsString(Member(o, "runAt"));
        for (const Json& r : Items(Member(o, "recipients"))) {
            const auto& f = Items(r);
            if (f.size() == 3) b.recipients.push_back({AsString(f[0]), AsString(f[1]), static_cast<int>(AsInt(f[2], 1))});
        }
        s.batches.push_back(std::move(b));
    }
    for (const Json& v : Items(Member(j, "timing"))) {
        const auto& f = Items(v);
        if (f.size() != 7) continue;
        // Timing tasks use seven fields, keyed by serialNumber; other lengths are skipped.
        TimingTask t{AsString(f[0]), AsString(f[1]), AsInt(f[2]), AsInt(f[3]), AsString(f[4]), AsString(f[5]), AsInt(f[6])};
        s.timing[t.serialNumber] = t;
    }
    const Json& outcomes = Member(j, "queuedOutcomes");
    // The is_object test sits in the loop condition, so a missing or non-object member yields no
    // entries.
    for (auto it = outcomes.begin(); outcomes.is_object() && it != outcomes.end(); ++it) {
        const std::string& phone = it.key();
        const Json& stats = it.value();
        auto v = ReadStringList(stats);
        s.queuedOutcomes[phone] = {v.begin(), v.end()};
    }
    const Json& branding = Member(j, "branding");
    // Every branding key is kept, including names not in BrandingFieldNames.
    for (auto it = branding.begin(); branding.is_object() && it != branding.end(); ++it)
        s.branding[it.key()] = AsString(it.value());
    // Counters absent from the file keep the fresh defaults 100001, 1 and 5001.
    ReadLong(j, "nextJobId", s.nextJobId);
    ReadLong(j, "nextBatchId", s.nextBatchId);
    ReadLong(j, "nextTaskId", s.nextTaskId);
    *this = std::move(s);
    return true;
}

}  // namespace dovl::sim

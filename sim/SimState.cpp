#include "SimState.h"

#include "platform/Hash.h"
#include "platform/TextCodec.h"

namespace dovl::sim {

namespace {

Json StringList(const std::vector<std::string>& v) {
    Json a = Json::MakeArray();
    for (const auto& s : v) a.Push(s);
    return a;
}

std::vector<std::string> ReadStringList(const Json& j) {
    std::vector<std::string> out;
    for (const Json& v : j.Items())
        if (v.IsString()) out.push_back(v.AsString());
    return out;
}

void ReadString(const Json& j, std::string_view key, std::string& out) {
    if (j[key].IsString()) out = j[key].AsString();
}

void ReadInt(const Json& j, std::string_view key, int& out) {
    if (j[key].IsNumber()) out = static_cast<int>(j[key].AsInt());
}

void ReadLong(const Json& j, std::string_view key, long long& out) {
    if (j[key].IsNumber()) out = j[key].AsInt();
}

Json UserToJson(const SimUser& u) {
    Json j;
    j["name"] = u.name;
    j["passwordHash"] = u.passwordHash;
    j["rightType"] = u.rightType;
    j["curRight"] = u.curRight;
    j["balance"] = u.balance;
    j["enabled"] = u.enabled;
    return j;
}

void UserFromJson(const Json& j, SimUser& u) {
    ReadString(j, "name", u.name);
    ReadString(j, "passwordHash", u.passwordHash);
    // The control interface may give a clear password; only its hash is kept, as the client sends it.
    if (j["password"].IsString()) {
        std::string gbk;
        if (!TryUtf8ToGbk(j["password"].AsString(), gbk)) gbk = j["password"].AsString();
        u.passwordHash = Sha1HexUpper(gbk);
    }
    ReadInt(j, "rightType", u.rightType);
    ReadInt(j, "curRight", u.curRight);
    ReadLong(j, "balance", u.balance);
    if (j["enabled"].IsBool()) u.enabled = j["enabled"].AsBool();
}

}  // namespace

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
    Json users = Json::MakeArray();
    for (const auto& [name, u] : a.users) users.Push(UserToJson(u));
    j["users"] = users;
    Json replies = Json::MakeArray();
    for (const auto& r : a.replies)
        replies.Push(Json(Json::Array{r.phone, r.content, r.recDate, r.recTime, r.postFixNum}));
    j["replies"] = replies;
    Json reports = Json::MakeArray();
    for (const auto& r : a.reports) reports.Push(Json(Json::Array{r.phone, r.jobId, r.stat}));
    j["reports"] = reports;
    j["waitSerial"] = a.waitSerial;
    return j;
}

void AccountFromJson(const Json& j, SimAccount& a) {
    ReadString(j, "id", a.id);
    ReadString(j, "userType", a.userType);
    ReadString(j, "signName", a.signName);
    ReadString(j, "version", a.version);
    ReadInt(j, "longSmsLen", a.longSmsLen);
    ReadInt(j, "shortSmsLen", a.shortSmsLen);
    ReadInt(j, "segmentUpperLimit", a.segmentUpperLimit);
    ReadInt(j, "fetchSendStat", a.fetchSendStat);
    ReadString(j, "userTimeOut", a.userTimeOut);
    ReadInt(j, "rsGroupId", a.rsGroupId);
    ReadString(j, "template", a.templateText);
    ReadInt(j, "validationCode", a.validationCode);
    if (j["agentLines"].IsArray()) a.agentLines = ReadStringList(j["agentLines"]);
    ReadInt(j, "whiteListSwitch", a.whiteListSwitch);
    if (j["whiteList"].IsArray()) {
        auto v = ReadStringList(j["whiteList"]);
        a.whiteList = {v.begin(), v.end()};
    }
    for (const Json& uj : j["users"].Items()) {
        std::string name = uj["name"].AsString();
        if (name.empty()) continue;
        SimUser& u = a.users[name];
        UserFromJson(uj, u);
        u.name = name;
    }
    if (j["replies"].IsArray()) {
        a.replies.clear();
        for (const Json& r : j["replies"].Items()) {
            const auto& f = r.Items();
            if (f.size() == 5)
                a.replies.push_back({f[0].AsString(), f[1].AsString(), f[2].AsString(), f[3].AsString(), f[4].AsString()});
        }
    }
    if (j["reports"].IsArray()) {
        a.reports.clear();
        for (const Json& r : j["reports"].Items()) {
            const auto& f = r.Items();
            if (f.size() == 3) a.reports.push_back({f[0].AsString(), f[1].AsString(), f[2].AsString()});
        }
    }
    ReadLong(j, "waitSerial", a.waitSerial);
}

Json ConfigToJson(const SimConfig& c) {
    Json j;
    j["sessionTimeoutSeconds"] = c.sessionTimeoutSeconds;
    j["rejectConcurrentLogin"] = c.rejectConcurrentLogin;
    j["failureShare"] = c.failureShare;
    j["seed"] = c.seed;
    Json rules = Json::MakeArray();
    for (const auto& r : c.failRules) {
        Json o;
        o["suffix"] = r.suffix;
        o["stat"] = r.stat;
        rules.Push(o);
    }
    j["failRules"] = rules;
    Json replies = Json::MakeArray();
    for (const auto& r : c.autoReplies) {
        Json o;
        o["suffix"] = r.suffix;
        o["content"] = r.content;
        replies.Push(o);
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
    if (j["rejectConcurrentLogin"].IsBool()) c.rejectConcurrentLogin = j["rejectConcurrentLogin"].AsBool();
    if (j["failureShare"].IsNumber()) c.failureShare = j["failureShare"].AsDouble();
    if (j["seed"].IsNumber()) c.seed = static_cast<unsigned long long>(j["seed"].AsInt());
    if (j["failRules"].IsArray()) {
        c.failRules.clear();
        for (const Json& r : j["failRules"].Items())
            if (!r["suffix"].AsString().empty()) c.failRules.push_back({r["suffix"].AsString(), r["stat"].AsString("UNDELIV")});
    }
    if (j["autoReplies"].IsArray()) {
        c.autoReplies.clear();
        for (const Json& r : j["autoReplies"].Items())
            if (!r["suffix"].AsString().empty()) c.autoReplies.push_back({r["suffix"].AsString(), r["content"].AsString()});
    }
    if (j["forbiddenWords"].IsArray()) c.forbiddenWords = ReadStringList(j["forbiddenWords"]);
    ReadInt(j, "reportBatch", c.reportBatch);
    ReadInt(j, "replyBatch", c.replyBatch);
    ReadInt(j, "maxNumbersPerRequest", c.maxNumbersPerRequest);
    ReadString(j, "smsSvr2", c.smsSvr2);
    ReadLong(j, "clockOffsetSeconds", c.clockOffsetSeconds);
    if (c.reportBatch < 1) c.reportBatch = 1;
    if (c.replyBatch < 1) c.replyBatch = 1;
    if (c.maxNumbersPerRequest < 1) c.maxNumbersPerRequest = 1;
    if (c.sessionTimeoutSeconds < 0) c.sessionTimeoutSeconds = 0;
}

Json SimState::ToJson() const {
    Json j;
    j["format"] = "dovl-sim-state 1";
    j["config"] = ConfigToJson(config);
    Json accs = Json::MakeArray();
    for (const auto& [id, a] : accounts) accs.Push(AccountToJson(a));
    j["accounts"] = accs;
    Json js = Json::MakeArray();
    for (const auto& [id, job] : jobs)
        js.Push(Json(Json::Array{job.id, job.account, job.user, job.content, job.smsType, job.custom, job.sendAt}));
    j["jobs"] = js;
    Json ss = Json::MakeArray();
    for (const auto& [id, s] : sessions) ss.Push(Json(Json::Array{s.activeId, s.account, s.user, s.lastSeen}));
    j["sessions"] = ss;
    Json bs = Json::MakeArray();
    for (const auto& b : batches) {
        Json o;
        o["id"] = b.id;
        o["account"] = b.account;
        o["user"] = b.user;
        o["jobId"] = b.jobId;
        o["serial"] = b.serial;
        o["runAt"] = b.runAt;
        Json rs = Json::MakeArray();
        for (const auto& r : b.recipients) rs.Push(Json(Json::Array{r.phone, r.smid, r.parts}));
        o["recipients"] = rs;
        bs.Push(o);
    }
    j["batches"] = bs;
    Json ts = Json::MakeArray();
    for (const auto& [id, t] : timing)
        ts.Push(Json(Json::Array{t.serialNumber, t.account, t.begin, t.end, t.runAt, t.content, t.parts}));
    j["timing"] = ts;
    Json qo;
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

bool SimState::FromJson(const Json& j, std::string* error) {
    if (j["format"].AsString() != "dovl-sim-state 1") {
        if (error) *error = "not a dovl-sim state file";
        return false;
    }
    SimState s;
    ConfigFromJson(j["config"], s.config);
    for (const Json& aj : j["accounts"].Items()) {
        SimAccount a;
        AccountFromJson(aj, a);
        if (!a.id.empty()) s.accounts[a.id] = std::move(a);
    }
    for (const Json& v : j["jobs"].Items()) {
        const auto& f = v.Items();
        if (f.size() != 7) continue;
        SimJob job{f[0].AsString(), f[1].AsString(), f[2].AsString(), f[3].AsString(),
                   static_cast<int>(f[4].AsInt(1)), f[5].AsBool(), f[6].AsString()};
        s.jobs[job.id] = job;
    }
    for (const Json& v : j["sessions"].Items()) {
        const auto& f = v.Items();
        if (f.size() != 4) continue;
        SimSession ss{f[0].AsString(), f[1].AsString(), f[2].AsString(), f[3].AsInt()};
        s.sessions[ss.activeId] = ss;
    }
    for (const Json& o : j["batches"].Items()) {
        PendingBatch b;
        b.id = o["id"].AsInt();
        b.account = o["account"].AsString();
        b.user = o["user"].AsString();
        b.jobId = o["jobId"].AsString();
        b.serial = o["serial"].AsInt();
        b.runAt = o["runAt"].AsString();
        for (const Json& r : o["recipients"].Items()) {
            const auto& f = r.Items();
            if (f.size() == 3) b.recipients.push_back({f[0].AsString(), f[1].AsString(), static_cast<int>(f[2].AsInt(1))});
        }
        s.batches.push_back(std::move(b));
    }
    for (const Json& v : j["timing"].Items()) {
        const auto& f = v.Items();
        if (f.size() != 7) continue;
        TimingTask t{f[0].AsString(), f[1].AsString(), f[2].AsInt(), f[3].AsInt(), f[4].AsString(), f[5].AsString(), f[6].AsInt()};
        s.timing[t.serialNumber] = t;
    }
    for (const auto& [phone, stats] : j["queuedOutcomes"].Members()) {
        auto v = ReadStringList(stats);
        s.queuedOutcomes[phone] = {v.begin(), v.end()};
    }
    for (const auto& [k, v] : j["branding"].Members()) s.branding[k] = v.AsString();
    ReadLong(j, "nextJobId", s.nextJobId);
    ReadLong(j, "nextBatchId", s.nextBatchId);
    ReadLong(j, "nextTaskId", s.nextTaskId);
    *this = std::move(s);
    return true;
}

}  // namespace dovl::sim

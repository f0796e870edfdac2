// dovl-cli records and cancel: the send records of the account's local database (filtered by
// kind, time span and number, or one batch's recipients), and cancelling a scheduled batch at
// the service.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "app/LoginFlow.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "records/SendDetails.h"
#include "records/SendRecords.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "store/Schema.h"

namespace dovl::cli {
namespace {

// Absent options read as an empty string.
std::string Option(const Args& a, const char* name) {
    auto it = a.options.find(name);
    return it == a.options.end() ? std::string() : it->second;
}

// Opens the account's database; kExitOk, or the exit code of the refusal.
int OpenAccount(AppContext& ctx, ConsoleUiPort& ui, const Args& a, const char* verb) {
    std::string fileName;
    const std::string account = Option(a, "--account");
    if (!AccountDatabaseFileName(account, fileName)) {
        std::cerr << "dovl-cli " << verb << ": give --account with a valid account\n";
        return kExitUsage;
    }
    // A valid file name is not enough: reserved account names are refused with a usage exit before
    // the database is opened.
    if (IsReservedAccountName(account)) {
        std::cerr << "提示: " << kReservedAccountText << "\n";
        return kExitUsage;
    }
    return ctx.OpenAppDatabase(fileName, ui) ? kExitOk : kExitRefused;
}

// "--kind 普通发送,生日短信" (or normal, custom, birthday): the kinds to show.
bool ParseKinds(const std::string& text, RecordKinds& kinds) {
    // Starts with every kind off so only the listed ones are shown. Words are compared exactly,
    // without trimming, so "normal, custom" fails on " custom"; an empty text yields no word and
    // fails, a trailing comma is accepted, a leading one is not.
    kinds = {false, false, false};
    std::stringstream in(text);
    std::string word;
    bool any = false;
    while (std::getline(in, word, ',')) {
        if (word == kBatchNormal || word == "normal") kinds.normal = true;
        else if (word == kBatchCustom || word == "custom") kinds.custom = true;
        else if (word == kBatchBirthday || word == "birthday") kinds.birthday = true;
        else return false;
        any = true;
    }
    return any;
}

int PrintDetails(AppContext& ctx, long batchId) {
    BatchInfo b;
    if (!LoadBatchInfo(ctx.db, batchId, b)) {
        std::cerr << "提示: 没有发送批次 " << batchId << "\n";
        return kExitRefused;
    }
    CADORecordset rs(ctx.db);
    // Rows come in ID order; dates are formatted as %Y-%m-%d %H:%M and every other column as text.
    if (!rs.Open("SELECT 接收号码, 拆分条数, 失败条数, 发送状态, SMID, 发送时间 FROM 发送记录明细表 WHERE 发送组ID = ? ORDER BY ID",
                 {batchId})) {
        std::cerr << rs.GetErrorDescription() << "\n";
        return kExitRefused;
    }
    std::cout << "接收号码\t拆分条数\t失败条数\t发送状态\tSMID\t发送时间\n";
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int c = 0; c < rs.GetFieldCount(); ++c) {
            std::string v;
            rs.GetFieldValue(c, v, "%Y-%m-%d %H:%M");
            std::cout << (c ? "\t" : "") << v;
        }
        std::cout << "\n";
    }
    return kExitOk;
}

}  // namespace

int RunRecords(AppContext& ctx, ConsoleUiPort& ui, const Args& a) {
    SendRecordFilter filter;
    // Scheduled batches are included only when no --kind is given.
    filter.withScheduled = !a.options.count("--kind");
    if (a.options.count("--kind") && !ParseKinds(Option(a, "--kind"), filter.kinds)) {
        std::cerr << "dovl-cli records: --kind takes 普通发送, 自定义发送, 生日短信 (or normal, custom, birthday), "
                     "separated by commas\n";
        return kExitUsage;
    }
    for (const char* name : {"--from", "--to"}) {
        if (!a.options.count(name)) continue;
        auto day = ParseDateTime(Option(a, name));
        // Each bound must be a bare day: any time other than midnight is refused.
        if (!day || day->hour || day->minute || day->second) {
            std::cerr << "dovl-cli records: " << name << " takes a day, YYYY-MM-DD\n";
            return kExitUsage;
        }
        if (std::string(name) == "--from") filter.from = *day;
        else filter.before = day->AddSeconds(36 * 3600);  // the end day is included
    }
    // Adding 36 hours to midnight of the --to day lands inside the following day; cutting it back
    // to midnight makes before the start of the day after --to, so every record of that day falls
    // before it.
    if (filter.before) {
        DateTime next = *filter.before;
        next.hour = next.minute = next.second = 0;
        filter.before = next;
    }
    // With --from and --to on the same day, before is a day later than from and passes; a --to
    // earlier than --from is refused.
    if (filter.from && filter.before && *filter.before <= *filter.from) {
        std::cerr << "提示: 结束时间不能早于开始时间!\n";
        return kExitUsage;
    }
    filter.number = Option(a, "--number");
    // An empty --number passes, as find_first_not_of finds nothing in an empty string.
    if (filter.number.find_first_not_of("0123456789") != std::string::npos) {
        std::cerr << "dovl-cli records: --number takes digits\n";
        return kExitUsage;
    }
    // Every argument check runs before the database is opened.
    if (int rc = OpenAccount(ctx, ui, a, "records"); rc != kExitOk) return rc;
    if (a.options.count("--export")) {
        // The exports of the records page: the send records (all kinds, as the page exports
        // them) or, with --batch, that batch's details with every box ticked.
        const std::string path = Option(a, "--export");
        if (a.options.count("--batch")) {
            BatchInfo b;
            DetailList shown;
            // A batch that is unknown and one whose details fail to load get the same message.
            if (!LoadBatchInfo(ctx.db, TextToInt(Option(a, "--batch")), b) || !LoadSendDetails(ctx.db, b, {}, shown)) {
                std::cerr << "提示: 没有发送批次 " << Option(a, "--batch") << "\n";
                return kExitRefused;
            }
            return ExportSendDetails(ctx, ui, b, {}, shown, path) ? kExitOk : kExitRefused;
        }
        // The record export ignores --kind, --from, --to and --number: it loads with an empty
        // filter and passes on only the row count.
        std::vector<SendRecordRow> all;
        if (!LoadSendRecords(ctx.db, {}, all)) return kExitRefused;
        return ExportSendRecords(ctx, ui, all.size(), path) ? kExitOk : kExitRefused;
    }
    // --batch without --export prints that batch's recipients instead of the record list.
    if (a.options.count("--batch")) return PrintDetails(ctx, TextToInt(Option(a, "--batch")));

    std::vector<SendRecordRow> rows;
    if (!LoadSendRecords(ctx.db, filter, rows)) {
        std::cerr << ctx.db.GetErrorDescription() << "\n";
        return kExitRefused;
    }
    std::cout << "ID\t发送时间\t发送模式\t发送状态\t发送成功统计\t发送失败统计\t发送内容\n";
    for (const SendRecordRow& r : rows)
        std::cout << r.id << "\t" << r.time << "\t" << r.mode << "\t" << r.kind << "\t" << r.sent << "\t" << r.failed << "\t"
                  << r.text << "\n";
    std::cout << RecordCounterText(rows.size()) << "\n";
    return kExitOk;
}

int RunCancel(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    // Exactly one positional entry, and it must convert to a positive id.
    if (a.lists.size() != 1 || TextToInt(a.lists[0]) <= 0) {
        std::cerr << "dovl-cli cancel: give the batch id (see dovl-cli records)\n";
        return kExitUsage;
    }
    const long batchId = TextToInt(a.lists[0]);
    // The batch is checked on the local records before anything is asked of the service.
    {
        if (int rc = OpenAccount(ctx, ui, a, "cancel"); rc != kExitOk) return rc;
        BatchInfo b;
        if (!LoadBatchInfo(ctx.db, batchId, b)) {
            std::cerr << "提示: 没有发送批次 " << batchId << "\n";
            return kExitRefused;
        }
        // Only mode 2 batches in status 已提交 can be cancelled; anything else is refused before
        // login.
        if (b.mode != 2 || b.status != "已提交") {
            std::cerr << "提示: 批次 " << batchId << " 不是已提交的定时发送(" << b.status << ")，不能取消\n";
            return kExitRefused;
        }
    }
    int rc = RunLogin(ctx, client, ui, a);
    if (rc != kExitOk) return rc;
    BatchInfo b;
    // The batch and its details are read again after login, and the first round selects every
    // detail row.
    if (!LoadBatchInfo(ctx.db, batchId, b)) return kExitRefused;
    DetailList list;
    if (!LoadSendDetails(ctx.db, b, {}, list)) return kExitRefused;
    std::vector<DetailRow> selected = list.rows;
    int cancelled = 0;
    bool first = true;
    for (;;) {
        // first is true only on the first round.
        CancelOutcome out = CancelScheduledDetails(ctx, client, ui, b, selected, first);
        first = false;
        // A round that did not ask ends the run with kExitRefused; a request the service did not
        // accept leaves the local records unchanged.
        if (!out.asked) return kExitRefused;
        if (out.requested && !out.accepted) {
            std::cout << "取消失败，本地记录未改变\n";
            return kExitRefused;
        }
        cancelled += out.cancelledRows;
        // The loop ends when nothing was requested, the whole batch was cancelled or no rows were
        // left over; the exit is kExitOk only when the reloaded status is kBatchCancelled.
        if (!out.requested || out.batchCancelled || out.notTaken.empty()) {
            LoadBatchInfo(ctx.db, batchId, b);
            std::cout << "批次 " << batchId << ": 已取消 " << cancelled << " 个号码, 批次状态 " << b.status << ", 余额 "
                      << ctx.session.SMSStock << "\n";
            return b.status == kBatchCancelled ? kExitOk : kExitRefused;
        }
        // The rows beyond this run's limit that are still waiting go in the next run.
        if (!LoadSendDetails(ctx.db, b, {}, list)) return kExitRefused;
        std::vector<DetailRow> rest;
        // Only left-over rows still in the sent status are retried; if none remain, the run ends
        // with the same summary.
        for (const DetailRow& r : list.rows)
            if (r.status == kDetailStatusSent &&
                std::find(out.notTaken.begin(), out.notTaken.end(), r.id) != out.notTaken.end())
                rest.push_back(r);
        if (rest.empty()) {
            out.notTaken.clear();
            LoadBatchInfo(ctx.db, batchId, b);
            std::cout << "批次 " << batchId << ": 已取消 " << cancelled << " 个号码, 批次状态 " << b.status << ", 余额 "
                      << ctx.session.SMSStock << "\n";
            return b.status == kBatchCancelled ? kExitOk : kExitRefused;
        }
        // Each further round sends just the rows the previous one left over.
        selected = std::move(rest);
    }
}

}  // namespace dovl::cli

// dovl-cli fetch: logs in, runs one reply fetch and one delivery-report fetch, folds every
// buffered report and prints what changed; a failed fetch is reported and ends with exit 1.
#include <iostream>

#include "CliCommon.h"
#include "ConsoleUiPort.h"
#include "app/AppContext.h"
#include "session/DeliveryReports.h"
#include "session/ReplyFetcher.h"

namespace dovl::cli {

namespace {
// Reports folded per call while emptying the buffer (the window folds 3 per tick).
constexpr int kFoldSlice = 500;
}  // namespace

int RunFetch(AppContext& ctx, ServiceClient& client, ConsoleUiPort& ui, const Args& a) {
    int rc = RunLogin(ctx, client, ui, a);
    if (rc != kExitOk) return rc;
    SessionInfo& s = ctx.session;

    ReplyFetcher replies(ctx, client, ui);
    if (s.CurRight != 2 && s.CurRight != 4) {
        std::cout << "回复: 此用户没有接收权限 (CurRight " << s.CurRight << ")，未取回复\n";
    } else {
        ReplyFetchResult r = replies.FetchReplies();
        if (r.failed) {
            std::cout << "回复: " << kReplyFetchFailedText << ": " << r.failure << "\n";
            rc = kExitRefused;
        } else if (r.fetched && !r.committed) {
            std::cout << "回复: 取到 " << r.count << " 条，但未能存入本地数据库 (已保留，下次再存)\n";
            rc = kExitRefused;
        } else {
            std::cout << "回复: 新存 " << r.count << " 条";
            if (r.skipped) std::cout << "，无号码略过 " << r.skipped << " 条";
            if (r.folderCreated) std::cout << "，已建目录 [短信回复新号码]";
            std::cout << "\n";
            if (r.popup) std::cout << "  " << r.popup->title << "\n  " << r.popup->from << "\n  " << r.popup->excerpt << "\n";
        }
    }

    DeliveryReports reports(ctx, client, ui);
    if (s.FetchSendStat == 0) {
        std::cout << "状态报告: 此帐号不取状态报告 (FetchSendStat 0)\n";
    } else {
        ReportFetchResult f = reports.FetchDeliveryReports();
        if (f.failed) {
            std::cout << "状态报告: " << kReportFetchFailedText << ": " << f.failure << "\n";
            rc = kExitRefused;
        } else {
            std::cout << "状态报告: 取到 " << f.items << " 条，其中失败报告 " << f.buffered << " 条入队";
            if (f.skipped) std::cout << "，无号码或JobID略过 " << f.skipped << " 条";
            std::cout << "，下次取状态间隔 " << f.nextPeriodMs / 1000 << " 秒\n";
            if (f.fetched && !f.committed) rc = kExitRefused;
        }
    }

    // Buffered reports are folded also when none came now (earlier fetches, other sessions).
    int taken = 0, matched = 0, marked = 0;
    for (;;) {
        FoldResult r = reports.FoldDeliveryReports(kFoldSlice);
        if (!r.committed) {
            std::cerr << "折算状态报告失败: " << ctx.db.GetErrorDescription() << "\n";
            rc = kExitRefused;
            break;
        }
        if (r.taken == 0) break;
        taken += r.taken;
        matched += r.matched;
        marked += r.markedFailed;
    }
    std::cout << "折算状态报告 " << taken << " 条: 对上发送明细 " << matched << " 条，标记发送失败 " << marked << " 个号码\n";
    return rc;
}

}  // namespace dovl::cli

/*
 * Builds a white-list sheet and uploads it to the service's FTP server. UploadWhiteList drives the
 * whole path. It refreshes ctx.whiteFile through FetchWhiteFileInfo, checks the JobID and the FTP
 * host, and takes the distinct numbers from SelectWhiteListNumbers. It then writes an .xls sheet
 * with WriteWhiteListSheet, sends it with FtpPutFile through libcurl and deletes the local copy.
 * Only after a successful transfer does it update the failed-number rows or the WhiteList counter
 * in setupNew.ini. ConfirmContactWhiteListUpload is a separate check with its own messages and
 * questions for the address-book sources.
 */
#include "records/WhiteListUpload.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>

#include "UiPort.h"
#include "app/AppContext.h"
#include "platform/ProgramFolder.h"
#include "records/FailedNumbers.h"
#include "service/ServiceClient.h"
#include "service/SysLog.h"
#include "service/XmlReply.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"
#include "workbook/WorkbookWriter.h"

namespace dovl {
namespace {

// The same refusal text is shown when the enterprise code is missing and when the JobID is not a
// usable file name.
constexpr const char* kNoEcCode = "非白名单用户或者无EC编码 请联系我司客服！!";
// Bound values per statement (the engine allows 999).
constexpr std::size_t kNumbersPerStatement = 500;

// A host name, an IPv4 address or an IPv6 address: nothing that could add a user, a port or
// a path to the transfer's address.
bool IsHostText(const std::string& host) {
    // 253 is the longest DNS name. Only letters, digits, '.', '-' and ':' pass, so no '@', '/',
    // '%' or blank can reach the URL. Colons allow IPv6 text, which FtpPutFile wraps in brackets.
    if (host.empty() || host.size() > 253) return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
               c == ':';
    });
}

// The parts are printed without zero padding: month 3 and day 5 print as "3" and "5", not "03" and
// "05".
std::string DateText(const std::chrono::year_month_day& d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%u-%u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

// Column 0 is the row key and column 1 the number. The std::set merges duplicate numbers across
// every statement of one selection. `ids` keeps every row key, duplicates included, while
// `highest` tracks the largest key; a caller passes one or the other.
bool CollectNumbers(CADORecordset& rs, std::set<std::string>& numbers, std::vector<long>* ids, long* highest) {
    for (; !rs.IsEOF(); rs.MoveNext()) {
        long key = 0;
        std::string number;
        rs.GetFieldValue(0, key);
        rs.GetFieldValue(1, number);
        numbers.insert(number);
        if (ids) ids->push_back(key);
        if (highest) *highest = std::max(*highest, key);
    }
    return true;
}

// libcurl read callback: returns the number of bytes read, and a return of 0 at end of file ends
// the upload.
size_t ReadFromFile(char* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}

// Owners for the easy handle and the open file, so every early return from FtpPutFile releases
// both.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// These codes mean the server was never usefully reached or it refused the login, and they are
// reported as ConnectFailed. Any other failure is UploadFailed unless it is a timeout before any
// server reply.
bool IsConnectError(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Every field is overwritten on each call, so values from an earlier upload do not survive a
// failed exchange; the exchange result itself is not checked.
void FetchWhiteFileInfo(AppContext& ctx, ServiceClient& client) {
    const SessionInfo& s = ctx.session;
    std::string reply;
    client.Get(s.CurServer + "WhiteFile.asp", "ActiveID=" + s.ActiveID, reply);
    WhiteFileInfo& w = ctx.whiteFile;
    w.ECCode = ReplyField(reply, "ECCode");
    w.ECName = ReplyField(reply, "ECName");
    w.PrdOrdNum = ReplyField(reply, "PrdOrdNum");
    w.ServiceCode = ReplyField(reply, "ServiceCode");
    w.ServiceName = ReplyField(reply, "ServiceName");
    w.JobID = ReplyField(reply, "JobID");
    w.FTPIP = ReplyField(reply, "FTPIP");
}

bool SelectWhiteListNumbers(CADODatabase& db, const WhiteListSource& source, WhiteListSelection& out,
                            std::string& error) {
    // `out` is reset first, so failedIds and highestRecord start empty for every source.
    out = {};
    std::set<std::string> numbers;
    // `run` opens one statement and adds its rows to the shared set. Failed-number sources collect
    // row IDs; contact sources collect the highest 记录编号.
    auto run = [&](const std::string& sql, const std::vector<SqlParam>& params, bool failed) {
        CADORecordset rs(db);
        if (!rs.Open(sql, params)) {
            error = db.GetErrorDescription();
            return false;
        }
        return CollectNumbers(rs, numbers, failed ? &out.failedIds : nullptr, failed ? nullptr : &out.highestRecord);
    };
    bool ok = true;
    using K = WhiteListSource::Kind;
    switch (source.kind) {
    case K::FailedNotWhiteListed:
        ok = run("SELECT ID, 手机号码 FROM 失败号码表 WHERE 状态 = ? ORDER BY ID", {kFailedNotWhiteListed}, true);
        break;
    case K::FailedFileMade:
        ok = run("SELECT ID, 手机号码 FROM 失败号码表 WHERE 状态 = ? ORDER BY ID", {kFailedFileMade}, true);
        break;
    case K::FailedAll:
        ok = run("SELECT ID, 手机号码 FROM 失败号码表 ORDER BY ID", {}, true);
        break;
    case K::Folder:
        ok = run("SELECT 记录编号, 手机号码 FROM 用户表 WHERE 组别 = ?", {source.folder}, false);
        break;
    case K::NewContacts:
        ok = run("SELECT 记录编号, 手机号码 FROM 用户表 WHERE 记录编号 > ?", {source.afterRecord}, false);
        break;
    case K::Numbers:
        // Numbers are queried in slices of kNumbersPerStatement bound values, each an IN list of
        // '?' placeholders. For example, 1201 numbers give statements of 500, 500 and 201. The
        // first failing slice stops the loop.
        for (std::size_t i = 0; ok && i < source.numbers.size(); i += kNumbersPerStatement) {
            const std::size_t n = std::min(kNumbersPerStatement, source.numbers.size() - i);
            std::string sql = "SELECT 记录编号, 手机号码 FROM 用户表 WHERE 手机号码 IN (";
            std::vector<SqlParam> params;
            for (std::size_t k = 0; k < n; ++k) {
                sql += k ? ",?" : "?";
                params.emplace_back(source.numbers[i + k]);
            }
            ok = run(sql + ")", params, false);
        }
        break;
    }
    if (!ok) return false;
    // The set hands back the numbers sorted and distinct, whatever order the source had.
    out.numbers.assign(numbers.begin(), numbers.end());
    return true;
}

WhiteListDates WhiteListSheetDates(const DateTime& today) {
    using namespace std::chrono;
    const year_month_day start{year{today.year}, month{static_cast<unsigned>(today.month)},
                               day{static_cast<unsigned>(today.day)}};
    // sys_days arithmetic crosses month and year ends: day 25 of a 30-day month plus 20 days lands
    // on day 15 of the next month.
    const year_month_day end{sys_days{start} + days{20}};
    return {DateText(start), DateText(end)};
}

const std::vector<std::string>& WhiteListSheetHeader() {
    static const std::vector<std::string> header{"集团编码", "集团名称", "集团产品号码", "业务编码", "业务名称",
                                                 "手机号码", "操作类型", "生效时间", "失效时间"};
    return header;
}

bool WriteWhiteListSheet(const std::string& path, const WhiteFileInfo& info, const WhiteListDates& dates,
                         const std::vector<std::string>& numbers, std::string& error) {
    // The header row goes in first; any failure of create, sheet or header returns false with the
    // writer's error text.
    auto writer = WorkbookWriter::Create(path, WorkbookFormat::Xls, error);
    if (!writer || !writer->AddSheet(kWhiteListSheetName, error) ||
        !writer->WriteRow(WhiteListSheetHeader(), error))
        return false;
    for (const std::string& number : numbers) {
        // Every row carries the same enterprise fields, operation "add" and the same two validity
        // dates; only the number changes.
        if (!writer->WriteRow({info.ECCode, info.ECName, info.PrdOrdNum, info.ServiceCode, info.ServiceName, number,
                               "add", dates.start, dates.end},
                              error))
            return false;
    }
    // Once every row is written, the result of Commit alone decides success.
    return writer->Commit(error);
}

FtpOutcome FtpPutFile(const FtpTarget& target, const std::string& localPath, int& platformError) {
    platformError = 0;
    static std::once_flag once;
    // call_once runs curl_global_init a single time per process, even when first calls come from
    // several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // A file that cannot be opened is reported as UploadFailed with CURLE_READ_ERROR, not as a
    // connection problem.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(localPath.c_str(), "rb"));
    if (!file) {
        platformError = CURLE_READ_ERROR;
        return FtpOutcome::UploadFailed;
    }
    std::fseek(file.get(), 0, SEEK_END);
    // The size is announced in advance through INFILESIZE; an ftell failure of -1 is sent as 0.
    const long size = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    std::unique_ptr<CURL, CurlDeleter> easy(curl_easy_init());
    if (!easy) {
        platformError = CURLE_FAILED_INIT;
        return FtpOutcome::ConnectFailed;
    }
    // The remote name is percent-escaped, so a '/' or a blank in it stays part of the file name. A
    // null escape result leaves the name empty.
    std::unique_ptr<char, decltype(&curl_free)> name(
        curl_easy_escape(easy.get(), target.remoteName.c_str(), static_cast<int>(target.remoteName.size())),
        &curl_free);
    // IPv6 text contains ':' and must be bracketed in a URL, e.g. "::1" becomes "[::1]".
    const std::string host = target.host.find(':') != std::string::npos ? "[" + target.host + "]" : target.host;
    // "%2F" starts the path at the server's root: the file goes to "/<name>".
    const std::string url = "ftp://" + host + ":" + std::to_string(target.port) + "/%2F" + (name ? name.get() : "");
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only the ftp scheme is permitted for this transfer.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Keeps libcurl from using signals for its timeouts, which matters when it runs outside the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");  // the upload goes straight to the server
    curl_easy_setopt(c, CURLOPT_USERNAME, target.user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, target.password.c_str());
    curl_easy_setopt(c, CURLOPT_FTPPORT, static_cast<char*>(nullptr));  // passive mode
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
    // With SINGLECWD, libcurl changes to the directory in one CWD and then stores the file name.
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadFromFile);
    curl_easy_setopt(c, CURLOPT_READDATA, file.get());
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size < 0 ? 0 : size));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A transfer that stalls for a minute is abandoned.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    // Blocks until the transfer ends, fails, or is abandoned by the connect or low-speed limits.
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return FtpOutcome::Uploaded;
    platformError = static_cast<int>(code);
    if (IsConnectError(code)) return FtpOutcome::ConnectFailed;
    if (code == CURLE_OPERATION_TIMEDOUT) {
        long connectCode = 0;  // no reply from the server yet: the connection never came up
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &connectCode);
        if (connectCode == 0) return FtpOutcome::ConnectFailed;
    }
    return FtpOutcome::UploadFailed;
}

WhiteListUploadResult UploadWhiteList(AppContext& ctx, ServiceClient& client, UiPort& ui,
                                      const WhiteListSource& source, const Clock& clock) {
    if (!ctx.session.Online) {
        ui.MessageBox("请先登录！", "提示", MsgIcon::Information);
        return WhiteListUploadResult::Refused;
    }
    // Refreshed before every upload, so the JobID, the EC fields and the FTP host are current. The
    // exchange result is not checked; an empty ECCode is what refuses the upload.
    FetchWhiteFileInfo(ctx, client);
    ui.SetStatusText("开始上传.....");
    const WhiteFileInfo& info = ctx.whiteFile;
    if (info.ECCode.empty()) {
        ui.MessageBox(kNoEcCode, "提示", MsgIcon::Information);
        return WhiteListUploadResult::Refused;
    }
    // The JobID from the service becomes both the local and the remote file name.
    const std::string fileName = info.JobID + ".xls";
    if (!IsPlainFileName(info.JobID) || !IsPlainFileName(fileName)) {
        // The name comes from the service: it must not place the sheet outside the data folder.
        WriteSysLog(ctx.InstallDir(), "白名单文件名无效：" + info.JobID);
        ui.MessageBox(kNoEcCode, "提示", MsgIcon::Information);
        return WhiteListUploadResult::Refused;
    }
    const std::string& dir = ctx.InstallDir();
    // Shared ending of every path past the checks: it tells the result, sets the status and maps
    // ok to Succeeded or Failed.
    auto finish = [&](bool ok) {
        ui.MessageBox(std::string("上传白名单资料[") + (ok ? "成功" : "失败") + "]！", "提示", MsgIcon::Information);
        ui.SetStatusText("操作完成.....");
        return ok ? WhiteListUploadResult::Succeeded : WhiteListUploadResult::Failed;
    };

    WhiteListSelection selection;
    std::string error;
    const std::string path = dir + fileName;
    if (!SelectWhiteListNumbers(ctx.db, source, selection, error)) {
        WriteSysLog(dir, "读取数据失败：" + error);
        return finish(false);
    }
    if (!WriteWhiteListSheet(path, info, WhiteListSheetDates(clock.Now()), selection.numbers, error)) {
        WriteSysLog(dir, "生成白名单文件失败：" + error);
        return finish(false);
    }

    int platformError = 0;
    FtpOutcome outcome = FtpOutcome::ConnectFailed;
    // The transfer is tried only with a valid host and a port from 1 to 65535. Otherwise the
    // outcome stays ConnectFailed with platformError 0, which is what the connect log line then
    // shows.
    if (IsHostText(info.FTPIP) && ctx.ini.WhiteListFtpPort > 0 && ctx.ini.WhiteListFtpPort <= 65535) {
        outcome = FtpPutFile({info.FTPIP, ctx.ini.WhiteListFtpPort, ctx.ini.WhiteListFtpUser,
                              ctx.ini.WhiteListFtpPassword, fileName},
                             path, platformError);
    } else {
        WriteSysLog(dir, "FTP地址无效：" + info.FTPIP);
    }
    char line[64];
    if (outcome == FtpOutcome::ConnectFailed) {
        std::snprintf(line, sizeof line, "连接FTP失败:%hu", static_cast<unsigned short>(platformError));
        WriteSysLog(dir, line);
    } else if (outcome == FtpOutcome::UploadFailed) {
        std::snprintf(line, sizeof line, source.FromFailedNumbers() ? "上传文件错误:%d" : "上传错误:%d", platformError);
        WriteSysLog(dir, line);
    } else {
        WriteSysLog(dir, "上传文件成功");
    }
    // The local sheet is deleted whatever the outcome.
    std::remove(path.c_str());
    if (outcome != FtpOutcome::ConnectFailed) WriteSysLog(dir, "断开与ftp服务器的连接");
    // Neither the failed-number rows nor the counter change unless the file reached the server.
    if (outcome != FtpOutcome::Uploaded) return finish(false);

    if (source.FromFailedNumbers()) {
        // Only the rows that went into the uploaded sheet; rows found since then stay waiting.
        DbTransaction tx(ctx.db);
        bool ok = tx.Active();
        // The extra 状态 condition moves only rows still marked not white-listed. Under FailedAll or
        // FailedFileMade, rows in any other state keep their state.
        for (std::size_t i = 0; ok && i < selection.failedIds.size(); ++i)
            ok = ctx.db.Execute("UPDATE 失败号码表 SET 状态 = ? WHERE ID = ? AND 状态 = ?",
                                {kFailedFileMade, selection.failedIds[i], kFailedNotWhiteListed});
        if (ok) ok = tx.Commit();
        // A failed state update is only logged; the upload itself already succeeded and is still
        // reported as such.
        if (!ok) WriteSysLog(dir, "读取数据失败");
        ui.UpdateViews(kHintFailedNumbers);
    } else if (source.kind == WhiteListSource::Kind::NewContacts && selection.highestRecord > 0) {
        ctx.ini.WhiteListCounter = static_cast<int>(selection.highestRecord);
        if (!ctx.SetupNewIni().WriteInt(kIniSection, "WhiteList", ctx.ini.WhiteListCounter))
            WriteSysLog(dir, "保存白名单上传记录失败");
    }
    return finish(true);
}

bool ConfirmContactWhiteListUpload(AppContext& ctx, UiPort& ui, const WhiteListSource& source,
                                   const std::string& folderName) {
    if (!ctx.session.Online) {
        ui.MessageBox("请先登录！", "提示", MsgIcon::Information);
        return false;
    }
    using K = WhiteListSource::Kind;
    switch (source.kind) {
    case K::Folder: {
        if (source.folder <= 0) {
            ui.MessageBox("请选择需要上传名片的目录!", "提示", MsgIcon::Information);
            return false;
        }
        CADORecordset rs(ctx.db);
        long count = 0;
        // A failed open or an empty result leaves count at 0, which is reported as nothing to
        // upload.
        if (rs.Open("SELECT count(*) FROM 用户表 WHERE 组别 = ?", {source.folder}) && !rs.IsEOF())
            rs.GetFieldValue(0, count);
        if (count <= 0) {
            ui.MessageBox("没有可上传的名片资料!", "提示", MsgIcon::Information);
            return false;
        }
        return ui.Question("系统将要上传目录[" + folderName + "]下所有名片至白名单，是否继续？", "询问");
    }
    case K::Numbers:
        if (source.numbers.empty()) {
            ui.MessageBox("请选择要上传的名片!", "提示", MsgIcon::Information);
            return false;
        }
        return ui.Question("您确认要上传选中的名片？", "询问");
    case K::NewContacts:
        return ui.Question("系统将上传所有新导入的名片至白名单,是否继续？", "询问");
    // Failed-number sources need no check or question here.
    default:
        return true;
    }
}

}  // namespace dovl

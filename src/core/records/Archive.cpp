/*
 * Archives old send batches, send details and replies into one workbook, and deletes them from the
 * local database only after that workbook is committed. ArchiveHistory reads each table in
 * ArchivedTables up to the cut-off from ArchiveCutOff. It keeps the rows and the highest ID in
 * PendingTable entries and writes them through a WorkbookWriter at the path from
 * ArchiveWorkbookPath. It then deletes each table's rows in a transaction of its own.
 * ArchiveResult gathers the outcome per table, and ArchiveFailureText turns it into the message
 * that RunHistoryArchiving shows.
 */
#include "records/Archive.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "UiPort.h"
#include "app/AppContext.h"
#include "store/CADODatabase.h"
#include "store/CADORecordset.h"

namespace dovl {
namespace {

// Each entry gives a table, its sheet name, the column compared with the cut-off and the columns
// written in that order; the sheet's first row is these column names.
struct ArchivedTable {
    const char* table;
    const char* sheet;
    const char* timeColumn;
    std::vector<std::string> columns;
};

const std::vector<ArchivedTable>& ArchivedTables() {
    static const std::vector<ArchivedTable> tables = {
        {"发送记录表", "发送记录", "发送时间", {"发送状态", "发送内容", "发送时间", "发送成功统计", "发送失败统计"}},
        {"发送记录明细表", "发送明细记录", "发送时间", {"发送状态", "发送时间", "接收号码", "发送内容", "拆分条数", "失败条数"}},
        {"回复记录表", "回复记录", "回复时间", {"回复时间", "回复号码", "回复内容"}},
    };
    return tables;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

const char* Extension(WorkbookFormat format) { return format == WorkbookFormat::Xls ? ".xls" : ".xlsx"; }

// One table's old rows, read before anything is written.
struct PendingTable {
    const ArchivedTable* def = nullptr;
    std::vector<std::vector<std::string>> rows;
    // The delete is limited to this ID, so rows added after the read, even with an old time, are
    // not removed without being written.
    long long maxId = 0;
    std::size_t result = 0;  // index into ArchiveResult::tables
};

}  // namespace

std::string HistoryFolder(const std::string& installDir) { return installDir + "HisSaveFolder/"; }

DateTime ArchiveCutOff(const DateTime& today, int keepDays) {
    // A keepDays below the minimum, for example 3, is raised to 7, so the cut-off lies at least a
    // week back.
    if (keepDays < kMinKeepDays) keepDays = kMinKeepDays;
    // Calendar arithmetic at noon, so a daylight-saving change cannot move the day.
    std::tm tm{};
    tm.tm_year = today.year - 1900;
    tm.tm_mon = today.month - 1;
    // The day may fall to zero or below: day 5 minus 7 gives -2, and mktime carries that back into
    // the previous month, adjusting the month and year as well.
    tm.tm_mday = today.day - keepDays;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    return d;
}

std::string CutOffText(const DateTime& cutOff) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d-%d-%d", cutOff.year, cutOff.month, cutOff.day);
    return buf;
}

std::string SafeFileNamePart(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            out += '_';
        else
            out += static_cast<char>(c);
    }
    // A name of dots alone would name the folder or its parent once the date is gone.
    if (out.find_first_not_of('.') == std::string::npos) out = std::string(out.size(), '_');
    // An empty name stays empty, because an empty string also has no character other than a dot.
    return out;
}

std::string ArchiveWorkbookPath(const std::string& folder, const std::string& user, const DateTime& cutOff,
                                WorkbookFormat format) {
    const std::string base = folder + SafeFileNamePart(user) + CutOffText(cutOff);
    const char* ext = Extension(format);
    std::string path = base + ext;
    // When base.xlsx and base(2).xlsx both exist, the loop returns base(3).xlsx.
    for (int n = 2; Exists(path); ++n) path = base + "(" + std::to_string(n) + ")" + ext;
    return path;
}

bool ArchiveResult::Failed() const {
    if (!error.empty()) return true;
    for (const ArchiveTableResult& t : tables)
        if (!t.error.empty()) return true;
    return false;
}

long ArchiveResult::RowsArchived() const {
    long n = 0;
    for (const ArchiveTableResult& t : tables)
        if (t.deleted) n += t.rows;
    return n;
}

ArchiveResult ArchiveHistory(AppContext& ctx, const DateTime& today, const ArchiveOptions& options) {
    ArchiveResult result;
    result.cutOff = ArchiveCutOff(today, ctx.options.KeepDays);
    const std::string folder = HistoryFolder(ctx.InstallDir());
    std::error_code ec;
    // The folder is created before the option is checked, but its error only matters when
    // archiving is on.
    std::filesystem::create_directories(folder, ec);
    result.enabled = ctx.options.BackupBeforeClear != 0;
    if (!result.enabled) return result;
    if (ec) {
        result.error = "无法创建历史记录文件夹[" + folder + "]：" + ec.message();
        return result;
    }
    // Any format other than Xls is written as Xlsx.
    const WorkbookFormat format = options.format == WorkbookFormat::Xls ? WorkbookFormat::Xls : WorkbookFormat::Xlsx;
    const SqlDate cut{result.cutOff};

    // 1. Each table's old rows, on its own: one that cannot be read is left as it is.
    std::vector<PendingTable> pending;
    for (const ArchivedTable& def : ArchivedTables()) {
        ArchiveTableResult tr;
        tr.table = def.table;
        tr.sheet = def.sheet;
        // ID is read as column 0, so the listed columns sit at indexes 1 to n.
        std::string select = "SELECT ID";
        for (const std::string& c : def.columns) select += ", " + c;
        select += std::string(" FROM ") + def.table + " WHERE " + def.timeColumn + " <= ? ORDER BY ID";
        CADORecordset rs(ctx.db);
        if (!rs.Open(select, {cut})) {
            tr.error = "读取" + std::string(def.table) + "失败：" + ctx.db.GetErrorDescription();
            result.tables.push_back(std::move(tr));
            continue;
        }
        PendingTable p;
        p.def = &def;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            long id = 0;
            rs.GetFieldValue(0, id);
            if (id > p.maxId) p.maxId = id;
            std::vector<std::string> row(def.columns.size());
            for (std::size_t c = 0; c < def.columns.size(); ++c) rs.GetFieldValue(static_cast<int>(c + 1), row[c]);
            p.rows.push_back(std::move(row));
        }
        tr.rows = static_cast<long>(p.rows.size());
        p.result = result.tables.size();
        result.tables.push_back(std::move(tr));
        // A table with no old rows keeps its result entry (rows 0, not deleted, no error) but gets
        // no sheet.
        if (!p.rows.empty()) pending.push_back(std::move(p));
    }
    if (pending.empty()) return result;

    // 2. One workbook with a sheet per table, put in place whole or not at all.
    const std::string path = ArchiveWorkbookPath(folder, ctx.session.UserName, result.cutOff, format);
    std::string error;
    std::unique_ptr<WorkbookWriter> writer = WorkbookWriter::Create(path, format, error);
    bool ok = writer != nullptr;
    for (PendingTable& p : pending) {
        if (!ok) break;
        ok = writer->AddSheet(p.def->sheet, error) && writer->WriteRow(p.def->columns, error);
        for (const auto& row : p.rows) {
            if (!ok) break;
            ok = writer->WriteRow(row, error);
        }
    }
    if (ok) ok = writer->Commit(error);
    writer.reset();  // without Commit the temporary file goes
    if (!ok) {
        result.error = "写入历史记录文件[" + path + "]失败：" + error;
        // Every table that had rows carries the workbook error, and none of them is deleted.
        for (PendingTable& p : pending) result.tables[p.result].error = result.error;
        return result;
    }
    result.path = path;

    // 3. Only now the rows that are in the workbook go, table by table.
    for (PendingTable& p : pending) {
        ArchiveTableResult& tr = result.tables[p.result];
        DbTransaction tx(ctx.db);
        // The delete uses both bounds, a time at or before the cut-off and an ID up to maxId, so
        // it covers the rows written to the workbook.
        const bool deleted = tx.Active() &&
                             ctx.db.Execute(std::string("DELETE FROM ") + p.def->table + " WHERE " + p.def->timeColumn +
                                                " <= ? AND ID <= ?",
                                            {cut, static_cast<long long>(p.maxId)}) &&
                             tx.Commit();
        tr.deleted = deleted;
        if (!deleted) tr.error = "清除" + std::string(p.def->table) + "的历史记录失败：" + ctx.db.GetErrorDescription();
    }
    return result;
}

std::string ArchiveFailureText(const ArchiveResult& result) {
    if (!result.Failed()) return {};
    std::string text = "历史记录备份失败，未备份的记录没有清除，下次登录时将再次备份。";
    // Only the workbook error is shown, because each pending table holds a copy of it.
    if (!result.error.empty()) return text + "\n" + result.error;
    for (const ArchiveTableResult& t : result.tables)
        if (!t.error.empty()) text += "\n" + t.error;
    return text;
}

ArchiveResult RunHistoryArchiving(AppContext& ctx, UiPort& ui, const Clock& clock, const ArchiveOptions& options) {
    ArchiveResult result = ArchiveHistory(ctx, clock.Now(), options);
    const std::string text = ArchiveFailureText(result);
    if (!text.empty()) ui.MessageBox(text, "提示", MsgIcon::Warning);
    // The views refresh only when some table's delete committed.
    if (result.RowsArchived() > 0) ui.UpdateViews(kHintSendRecords);
    return result;
}

}  // namespace dovl

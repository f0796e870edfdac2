#pragma once
// History archiving: after a login, the send batches, send details and replies older than the
// retention period (记录保存期限) are written to a workbook in the folder "HisSaveFolder" of the
// program folder, one workbook per user and day, and deleted from the local database only after
// that workbook was written and put in place. Nothing happens while "清除前备份" is off.
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "workbook/WorkbookWriter.h"

namespace dovl {

class AppContext;
class CADODatabase;
class UiPort;

// The folder of the history workbooks, "<program folder>HisSaveFolder/".
std::string HistoryFolder(const std::string& installDir);

// The retention never goes below this many days, whatever the option row holds.
inline constexpr int kMinKeepDays = 7;

// The start of the cut-off day: today minus `keepDays` (at least kMinKeepDays) calendar days,
// at 00:00:00. Rows at or before it are archived.
DateTime ArchiveCutOff(const DateTime& today, int keepDays);
// The cut-off day as the workbook name writes it: "%d-%d-%d" without leading zeros.
std::string CutOffText(const DateTime& cutOff);

// A user name made fit to be part of a file name inside the history folder: path separators,
// characters that file systems refuse and control characters become "_", so the name can never
// leave the folder.
std::string SafeFileNamePart(const std::string& text);

// The workbook path for a user and cut-off in `folder`: "<folder><user><cut-off>.<ext>". When
// that file exists already (an earlier archive of the same day), the first free
// "<user><cut-off>(2).<ext>", "(3)" … so an earlier archive is never overwritten.
std::string ArchiveWorkbookPath(const std::string& folder, const std::string& user, const DateTime& cutOff,
                                WorkbookFormat format);

// What one table's archiving did.
struct ArchiveTableResult {
    std::string table;  // 发送记录表, 发送记录明细表 or 回复记录表
    std::string sheet;  // 发送记录, 发送明细记录 or 回复记录
    long rows = 0;      // rows written to the workbook (and deleted when `deleted`)
    bool deleted = false;
    std::string error;  // why this table's rows stayed (empty when none did)
};

struct ArchiveResult {
    bool enabled = false;      // "清除前备份" was on
    DateTime cutOff;
    std::string path;          // the workbook written (empty when nothing was old enough)
    std::vector<ArchiveTableResult> tables;
    std::string error;         // a failure of the workbook itself: nothing was deleted
    bool Failed() const;
    long RowsArchived() const;
};

struct ArchiveOptions {
    WorkbookFormat format = WorkbookFormat::Xlsx;  // .xlsx or .xls (a .csv holds one sheet only)
};

// The archiving itself, on the open account database of `ctx` with its option row and the
// session's user name. Each table is read on its own; a table whose rows cannot be read stays
// as it is while the others go on. The workbook is written whole to a temporary file and put in
// place; only then is each written table's rows deleted (by the rows written, in a transaction
// per table). Shows nothing.
ArchiveResult ArchiveHistory(AppContext& ctx, const DateTime& today, const ArchiveOptions& options = {});

// The post-login step: ArchiveHistory, then a message only when something failed (the rows then
// stay and the next login tries again).
ArchiveResult RunHistoryArchiving(AppContext& ctx, UiPort& ui, const Clock& clock, const ArchiveOptions& options = {});

// The message for a failed archive ("" when nothing failed).
std::string ArchiveFailureText(const ArchiveResult& result);

}  // namespace dovl

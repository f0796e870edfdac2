#pragma once
// The reply page ("接收记录"): the messages received from recipients (回复记录表) with the name
// of the contact that has the number, and its commands: delete, clear, copy, answer the
// senders, fetch now.
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "session/ReplyFetcher.h"
#include "workbook/Exports.h"

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

struct ReplyRow {
    int id = 0;
    std::string time;    // 回复时间, "%Y-%m-%d %H:%M"
    std::string name;    // 姓名 of the contact with the number; empty when none
    std::string number;  // 回复号码
    std::string text;    // 回复内容
};

// Which replies to list; empty fields do not limit.
struct ReplyFilter {
    std::optional<DateTime> from;  // from the start of this day
    std::optional<DateTime> to;    // to the end of this day
    std::string number;            // part of the sender's number
};

class ReplyRecords {
public:
    ReplyRecords(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // Reads the list again, oldest first.
    bool Refresh(const ReplyFilter& filter = {});
    const std::vector<ReplyRow>& Rows() const { return m_rows; }
    std::string CounterText() const { return "记录条数:" + std::to_string(m_rows.size()); }

    // "删除记录": the selected replies (IDs).
    bool Delete(const std::vector<int>& ids);
    // "清除所有": every reply.
    bool Clear();
    // "复制回复内容": the text of the first selected reply.
    bool CopyText(const std::vector<int>& ids, std::string& text);
    // "短信回复": the senders of the selected replies, sorted and once each; a notice when
    // nothing is selected.
    bool SendersOf(const std::vector<int>& ids, std::vector<std::string>& numbers);
    // Answers the senders of the selected replies with `text`, one single message each
    // ("SendSMS.asp"); returns how many went out. Refusals are shown by the request itself.
    int Answer(const std::vector<int>& ids, const std::string& text);
    // "导出记录": every reply with the contact's name, oldest first (sheet "回复记录").
    bool Export(const std::string& path, const ExportProgress& progress = {});
    // "手动更新": the reply fetch, at once.
    ReplyFetchResult FetchNow();

private:
    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::vector<ReplyRow> m_rows;
};

}  // namespace dovl

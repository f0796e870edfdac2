#pragma once
// Personalised sending: one template, many recipients, each recipient's message built from the
// template with its placeholders ("{" + column name + "}") replaced by the values of its own
// data row. Holds the data table, the placeholder walk, the statistics and preview of the
// built messages, the checks of the send command and the personalised run itself (approval on
// "CustomSMSQuery.asp" per carrier group, batches to "SendCustomSMS.asp" carrying the values in
// braces, the records and the refunds). The screen and dovl-cli both call these.
//
// Recipients: a number is sent once. When several rows carry the same number, the last row's
// values make its message (the service would otherwise build and charge it twice while the
// records show one).
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "send/MessageRules.h"

namespace dovl {

class AppContext;
class Clock;
class ServiceClient;
class UiPort;

// The first column of every data table.
inline constexpr const char* kCustomNumberColumn = "手机号码";

inline constexpr const char* kPlaceholderMismatchMessage =
    "自定义内容检查插入数据格式有误，短信内容没有找到匹配的自定义列数据！";
inline constexpr const char* kCustomTooLongMessage = "提交失败，原因本次发送短信的最大长度超过了300字";
inline constexpr const char* kCustomHint = "点击发送首先会弹出发送统计提示！\n信息确定无误后点击确定方能发送！";
inline constexpr const char* kWhiteListCustomMessage = "白名单用户的用户只能使用普通发送功能";

// The data rows of the screen: the column names (the first is "手机号码") and one row of
// values per recipient, each row holding one value per column (the first is the number).
struct CustomTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;

    // The index of the column with this name, or -1.
    int ColumnIndex(std::string_view name) const;
    // Appends a row; values missing at the end read as "", extra values are dropped.
    void AddRow(std::vector<std::string> values);
};

// A template split at its placeholders: literals[i], then the value of column used[i], ...,
// then the last literal (literals.size() == used.size() + 1).
struct CustomTemplate {
    std::vector<std::string> literals;
    std::vector<int> used;  // the column index of every placeholder, in text order (repeats kept)
};

// The placeholder walk: from a "{" to the next "}" the text must be "{" + name + "}" of a column
// of `columns`; the walk goes on after the "}". A "{" without a later "}" is plain text. False
// (with the offending text in *bad) when a placeholder names no column.
bool CompileCustomTemplate(std::string_view tpl, const std::vector<std::string>& columns, CustomTemplate& out,
                           std::string* bad = nullptr);

// A value as the message and the service carry it: without "{" and "}" (they delimit the
// values on the wire), so the message built here is the one the service builds.
std::string CustomCellValue(std::string_view value);

// One row's message (without the signature).
std::string ExpandCustomRow(const CustomTemplate& tpl, const std::vector<std::string>& row);

// One recipient: its number, the row whose values make its message (the number's last row),
// and that message (without the signature).
struct CustomRecipient {
    int row = 0;
    std::string number;
    std::string message;
};
// One recipient per distinct number, walking the rows from the last to the first (the order in
// which they are submitted).
std::vector<CustomRecipient> BuildCustomRecipients(const CustomTemplate& tpl, const CustomTable& table);

// The figures of the statistics dialog.
struct CustomStats {
    int recipients = 0;
    long long totalParts = 0;
    int maxLength = 0;
    std::map<int, int> recipientsByParts;  // part count -> recipients with that count
};
CustomStats CountCustomMessages(const std::vector<CustomRecipient>& recipients, const MessageRuleValues& rules);
// The lines of the statistics dialog: "本次接收者数量:%d", "本次发送短信总条数:%d",
// "本次发送短信的最大长度:%d", then one "分%d段发送的数据:%d" per part count.
std::vector<std::string> CustomStatsLines(const CustomStats& stats);

// The preview: one row per recipient ("序号" from 1), and for a message of several parts one
// child per part, "%d/%d>%s" with the part cut by TakePart.
struct CustomPreviewRow {
    int seq = 0;
    std::string number;
    std::string message;
    std::vector<std::string> parts;  // empty for a one-part message
};
std::vector<CustomPreviewRow> BuildCustomPreview(const std::vector<CustomRecipient>& recipients,
                                                 const MessageRuleValues& rules);

// Template accounts: the account's templates come with the login as one text in which every
// template ends with "*" (text after the last "*" is no template). An account whose template
// text is longer than 5 characters may send only messages that match one of them.
bool IsTemplateAccount(const std::string& templateText);
std::vector<std::string> AccountTemplates(const std::string& templateText);
// A message matches a template when the template's fixed text appears in it literally and in
// the same order, and every "{...}" placeholder of the template stands for any text (empty
// included): "尊敬的{姓名}，您的余额为{金额}元" matches "尊敬的张三，您的余额为20元" but not
// "您好张三，您的余额为20元". A "{" without a later "}" is fixed text.
bool MatchesAccountTemplate(std::string_view message, std::string_view accountTemplate);

// The refusal every command of the screen gives a white-list account or a trial account held to
// its fixed text; empty when the account may use the screen.
std::string CustomCommandRefusal(const AppContext& ctx);

// "插入数据": the text put at the caret for a column.
std::string CustomInsertText(std::string_view column);

// "加载演示数据": five columns, nine rows and the salary-notice template.
void LoadCustomDemo(CustomTable& table, std::string& tpl);

// The add-row dialog's check of its values (the first is the number): the refusal, or "".
std::string CheckNewCustomRow(const std::vector<std::string>& values);

// The placeholder walk, the numbers, the characters and the statistics the commands share. On
// refusal `message` says why (nothing has been shown).
struct CustomPrepared {
    CustomTemplate tpl;
    std::vector<CustomRecipient> recipients;
    CustomStats stats;
    std::string message;  // the refusal, empty when ready
};
CustomPrepared PrepareCustom(const AppContext& ctx, const std::string& trimmedTemplate, const CustomTable& table);

struct CustomSendInput {
    std::string tpl;                  // the content box as typed; trimmed here
    CustomTable table;
    bool scheduled = false;           // "定时发送"
    bool twice = false;               // "连发两次"
    DateTime at;                      // the pickers (the minute shown, seconds 0)
    std::string chosenTemplate;       // template accounts: the template chosen, empty when none
    // The statistics dialog: true when the person agreed (OK).
    std::function<bool(const CustomStats&)> confirm;
};

enum class CustomSendResult {
    Refused,    // a check refused the send (its message was shown)
    Cancelled,  // the statistics dialog was not agreed to
    Failed,     // a run failed ("自定义短信发送失败"); `sentRows` says what went out before
    Sent,       // every run succeeded ("自定义短信发送成功")
};

struct CustomSendOutcome {
    CustomSendResult result = CustomSendResult::Refused;
    std::string message;                 // the refusal shown, when refused
    std::vector<int> mismatchRows;       // template accounts: the rows whose message matches no template
    CustomStats stats;
    long long totalParts = 0;            // parts checked against the balance (doubled for "连发两次")
    std::vector<int> groupIds;           // 发送记录表.ID of every run
    long long chargedParts = 0;          // parts taken from the balance (accepted recipients)
    long long refundedParts = 0;         // parts of refused recipients, given back
    int acceptedNumbers = 0, refusedNumbers = 0;
    // The rows to take off the list: every row after a success; after a failure the rows whose
    // number the service accepted, so that sending again does not repeat them.
    std::vector<int> sentRows;
    bool balanceFetched = false;         // read back from the service after a batch without a clear answer
};

// "发送": every check in its order, the statistics dialog, then one personalised run (two with
// "连发两次"), the balance and the status texts. `clock` gives "now" for the scheduled time.
CustomSendOutcome CustomSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const CustomSendInput& input,
                             const Clock& clock);

}  // namespace dovl

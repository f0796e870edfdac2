#pragma once
// The parts of the send screen's work that need no window: the counts its labels show, the
// names its rows show, the restriction of trial and white-list contents, the export of its
// number list and the preview send ("接收预览") with its records.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "send/MessageRules.h"
#include "send/SendJob.h"

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;

// Text with blanks, tabs and line breaks removed at both ends.
std::string TrimBlanks(std::string_view text);

// True when the content counts as empty: the hint text, or nothing but blanks, control
// characters and other characters that show nothing.
bool IsEmptyContent(std::string_view content);

// The refusal of a text with a character GBK cannot carry, naming the first one; empty when
// every character can be sent.
std::string UnsendableCharacterMessage(std::string_view text);

// The current length of the length label: MessageLength of the trimmed content (the signature
// always counts), plus 4 while "插入称呼" or "插入姓名" reserves the placeholder. An empty content
// (or the hint) counts as "".
int ScreenLength(std::string_view content, bool placeholder, const MessageRuleValues& rules);

// The parts label: 0 for an empty content, else the parts of `length` to a mobile number, or to
// a PHS number when every number of a non-empty list is one (they are billed at that length).
int ScreenParts(std::string_view content, int length, const std::vector<std::string>& numbers,
                const MessageRuleValues& rules);

// The most characters the content box may hold: 300 less the signature and, while a
// placeholder is reserved, its 4 characters.
int ContentLimit(bool placeholder, const MessageRuleValues& rules);

// A row "删除" may remove: its number has 11 characters, all digits.
bool IsDeletableNumber(std::string_view number);

// The names of the contacts that have one, by mobile number (for filling the list rows).
std::unordered_map<std::string, std::string> ContactNames(CADODatabase& db);
// The name of the contact with this number, or "" (for one typed number).
std::string ContactName(CADODatabase& db, const std::string& number);

// The content a trial account (TrilSMSKG "1") or a white-list account asking for authorisation
// is held to, and the message shown when the content differs. Empty `content` when the account
// is free to write.
struct FixedContent {
    std::string content;
    std::string message;
};
FixedContent RestrictedContent(const AppContext& ctx, bool askAuthorisation, const std::string& authorisationText);

// Writes the numbers from the last to the first, each followed by a line feed, to `path`
// whole or not at all (a temporary file renamed over it). False when it cannot be written.
bool WriteNumberFile(const std::string& path, const std::vector<std::string>& numbers);

// The preview send: one text to one number through "SendSMS.asp", recorded in 发送记录表 and
// 发送记录明细表. The screen has done the content restriction and asked for the number.
struct PreviewSendInput {
    std::string content;     // as typed; trimmed here
    std::string number;      // a valid number (checked by the dialog)
    std::string salutation;  // trimmed; may be empty
};
enum class PreviewSendResult {
    Refused,  // a check refused it (its message was shown)
    NotSent,  // the service refused it (SendSingleMessage showed why); nothing recorded
    Sent,     // sent, recorded and charged to the session's balance; "预览短信已发送!" was shown
};
struct PreviewSendOutcome {
    PreviewSendResult result = PreviewSendResult::Refused;
    std::string message;  // the refusal, when refused
    std::string text;     // the text sent
    std::string smid;
    int parts = 0;
    int groupId = 0;
};
// The message shown when a send ends: the plain "短信已发送，请查阅短信记录!" when every number
// went through; otherwise why the send stopped (if it did) and how many numbers were sent,
// failed and not submitted, or that the send failed when none went out.
std::string SendResultMessage(int accepted, int failed, int notSubmitted, SendJob::Stop stop, bool recordsIncomplete);

PreviewSendOutcome PreviewSend(AppContext& ctx, ServiceClient& client, UiPort& ui, const PreviewSendInput& input);

}  // namespace dovl

#pragma once
// Incoming replies: fetched from "FetchSMS.asp" on timer 2 (and on demand from the reply
// records view), stored in the reply and conversation tables, unknown senders filed in folder
// 888, white-list answers applied to the contact's status. The window plays the sound through
// a hook and shows what the result says; the core never calls the window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// Folder 888 collects senders that are not in the address book.
inline constexpr int kNewRepliersFolder = 888;
inline constexpr const char* kNewRepliersFolderName = "短信回复新号码";
// 消息类型 of a received message in 短信互动表 (sent ones carry "[发送信息]").
inline constexpr const char* kReceivedMessageType = "[接收信息]";
// Characters of the last reply that the pop-up shows before "...".
inline constexpr std::size_t kPopupContentChars = 17;

// One item of "FetchSMS.asp" as read from the reply.
struct IncomingReply {
    std::string phone, content, recDate, recTime;  // recTime: its last 8 characters
    int postFixNum = 0;
};

// The new-reply pop-up: three lines.
struct ReplyPopup {
    std::string title;    // "岚拓提醒:收到回复短信%d条"
    std::string from;     // "第一条消息：FROM %s!"
    std::string excerpt;  // the last reply's first 17 characters, "..." when cut
};

// The log line and the message-pane text of a failed reply fetch start with these.
inline constexpr const char* kReplyFetchFailedText = "取回复短信失败";

struct ReplyFetchResult {
    bool failed = false;      // the exchange failed (not "nothing to fetch"); `failure` says why
    std::string failure;
    bool fetched = false;     // the service answered with a list (possibly empty)
    bool committed = false;   // its items are in the database
    bool playSound = false;   // SMSSoundIncome is on and a list was stored (the hook was called)
    int count = 0;            // items processed (the pop-up's number)
    int skipped = 0;          // items without a sender number: not stored
    int failedStatements = 0; // statements that failed; the loop went on
    bool folderCreated = false;
    bool markNew = false;     // the navigation item shows its "(new)" mark
    std::string lastPhone;    // the sender of the last item (the pop-up selects it)
    std::optional<ReplyPopup> popup;
};

class ReplyFetcher {
public:
    ReplyFetcher(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // Timer 2 and the reply view's fetch: only for CurRight 2 or 4 and while online. A reply
    // kept from an earlier tick whose storage failed is stored instead of a new fetch; the
    // service is asked again on the next tick. A failed exchange (anything but a list or
    // 3001) is written to syslog.txt with the page and the reason and shown in the message
    // pane.
    ReplyFetchResult FetchReplies();
    // Stores one reply of "FetchSMS.asp" (all its items in one transaction), then sends the
    // hints 122 (folder 888 created) and 2721 (new replies).
    ReplyFetchResult StoreReplies(const std::string& reply);

    // Reads the items of a reply; false when it holds no "rsSMS" list.
    static bool ParseReplies(const std::string& reply, std::vector<IncomingReply>& items);
    // The pop-up's third line.
    static std::string PopupExcerpt(const std::string& content);
    // The reply text as the authorisation rule compares it: blanks, CR and LF removed.
    static std::string AnswerWord(const std::string& content);

    // Plays the incoming-reply sound, asynchronously (set by the window).
    std::function<void()> playSound;

private:
    bool StoreItems(const std::vector<IncomingReply>& items, ReplyFetchResult& out);

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
};

}  // namespace dovl

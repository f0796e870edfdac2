#pragma once
// One two-way conversation: the number opened, its messages in 短信互动表 (newest first, read
// page by page so a long exchange opens at once), the part counter of the answer being written
// and the answer's send through the single-message request. Sent answers are stored as
// "[发送信息]" and read.
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

// 消息类型 of an answer sent from the conversation view.
inline constexpr const char* kSentMessageType = "[发送信息]";

struct TalkMessage {
    int id = 0;
    std::string time;  // 回复时间 as stored, "YYYY-MM-DD HH:MM:SS"
    std::string type;  // 消息类型
    std::string text;  // 互动内容
};

// The history text of one message: time stamp, blank, type, line feed, text, two line feeds.
std::string HistoryLine(const std::string& stamp, const std::string& type, const std::string& text);
// The time stamp of a message sent now: "%d-%d-%d %d:%d:%d", without leading zeros.
std::string SentStamp(const DateTime& t);

// What a send did.
struct TalkSendResult {
    bool sent = false;
    std::string jobId;
    TalkMessage stored;  // the row written (valid when sent)
    std::string line;    // its history line, with the SentStamp time
};

class Conversation {
public:
    static constexpr int kPage = 500;

    Conversation(AppContext& ctx, ServiceClient& client, UiPort& ui, const Clock* clock = nullptr);

    // Opens a number: it becomes the current number, its messages are marked read and the
    // first page of its history (newest first) is read. False when the database fails.
    bool Open(const std::string& number);
    const std::string& Number() const { return m_number; }
    // "对话：请选择左边群组成员进行短信互动聊天", or "对话：发送到手机号码 [%s]" once a number is open.
    std::string Caption() const;

    // The history read so far, newest first; MoreHistory reads the next page of older ones.
    const std::vector<TalkMessage>& History() const { return m_history; }
    bool HasMoreHistory() const { return m_more; }
    bool MoreHistory();
    // The whole history as text, newest first, as the chat view showed it.
    std::string HistoryText() const;

    // Parts of `input` to the current number (0 for an empty input), and the label text.
    int Parts(const std::string& input) const;
    std::string PartsLabel(const std::string& input) const;

    // "发送": the refusals in order, then the single message; on success the answer is stored
    // read as "[发送信息]" and put first in the history. Refusals leave everything as it was.
    TalkSendResult Send(const std::string& input);

private:
    bool ReadPage();

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    SystemClock m_systemClock;
    const Clock& m_clock;
    std::string m_number;
    std::vector<TalkMessage> m_history;
    int m_oldestId = 0;
    bool m_more = false;
};

}  // namespace dovl

#pragma once
// The history dialog of one number: its whole exchange, the most recent first, and the delete
// that removes it after asking.
#include <string>
#include <vector>

#include "conversation/Conversation.h"

namespace dovl {

class AppContext;
class UiPort;

class TalkRecords {
public:
    TalkRecords(AppContext& ctx, UiPort& ui, std::string number) : m_ctx(ctx), m_ui(ui), m_number(std::move(number)) {}

    // "%s 的历史互动记录" with the contact's name (the number when no contact has it).
    std::string Title() const;
    // Reads the exchange again, by 回复时间 with the most recent first.
    bool Refresh();
    const std::vector<TalkMessage>& Rows() const { return m_rows; }
    // Asks, then deletes every message of the number.
    bool DeleteAll();

private:
    AppContext& m_ctx;
    UiPort& m_ui;
    std::string m_number;
    std::vector<TalkMessage> m_rows;
};

}  // namespace dovl

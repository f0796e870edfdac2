#pragma once
// The conversation groups of the two-way view: groups (互动群组表) holding member numbers
// (互动群组成员表), a number belonging to at most one group, and the numbers whose received
// messages (短信互动表) are still unread.
#include <optional>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

struct TalkMember {
    int id = 0;          // 互动群组成员表.ID
    std::string number;  // 成员名称
};

struct TalkGroup {
    int id = 0;
    std::string name;  // 群组名称
    std::vector<TalkMember> members;
};

// A number's unread count, for the lists of waiting conversations.
struct UnreadCount {
    std::string number;
    int unread = 0;
};

// Where a member number sits.
struct MemberPlace {
    int memberId = 0;
    int groupId = 0;
};

class TalkGroups {
public:
    static constexpr const char* kNewGroupName = "新群组";

    TalkGroups(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // Every group with its members, in ID order. False when the query fails.
    bool Fill(std::vector<TalkGroup>& groups);
    // A new group named `name` ("新群组" proposed); its ID, or 0 on failure.
    int NewGroup(const std::string& name = kNewGroupName);
    // Renames a group; an empty name or one holding an apostrophe is refused.
    bool RenameGroup(int id, const std::string& name);
    // Asks, then deletes the group and its members together (the conversation rows of their
    // numbers stay).
    bool DeleteGroup(int id, const std::string& name);
    // Asks, then deletes one member.
    bool DeleteMember(int memberId, const std::string& number);
    // Adds a number to a group: refused when it is no valid number or already a member of any
    // group. The new member's ID, or 0 when refused or failed.
    int AddMember(int groupId, const std::string& number);
    // Adds several numbers with the add-member rule; how many were added.
    int AddMembers(int groupId, const std::vector<std::string>& numbers);
    // The group and member ID of a number, when it is a member.
    std::optional<MemberPlace> Locate(const std::string& number);

    // The numbers with unread messages, each once, with how many are unread.
    bool Unread(std::vector<UnreadCount>& numbers);
    // Every number that has messages, with its unread count, the most recent exchange first.
    bool Conversations(std::vector<UnreadCount>& numbers);

private:
    void DbFailure();

    AppContext& m_ctx;
    UiPort& m_ui;
};

}  // namespace dovl

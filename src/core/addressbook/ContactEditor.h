#pragma once
// The contact dialog's work: reading a contact for modification, checking the input with the
// dialog's messages and writing the row (add into a folder, or modify, carrying the folder
// references of a changed number along). Values are bound; custom columns are quoted names
// taken from their definitions.
#include <string>
#include <utility>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

struct ContactInput {
    std::string name;        // 姓名, at most 14 characters
    std::string salutation;  // 称呼, at most 10 characters
    std::string number;      // 手机号码
    std::string sex;         // "未知", "男" or "女"; empty means "未知"
    std::string status;      // one of ContactStatusChoices; empty means the first
    std::string birthday;    // a date ("YYYY-MM-DD"), or empty for none
    std::string remark;      // 备注, at most 400 characters
    // Custom column values by column name. Columns not named keep their value on modify.
    std::vector<std::pair<std::string, std::string>> custom;
};

struct ContactRecord {
    int recordId = 0;  // 记录编号
    int folder = 0;    // 组别
    ContactInput fields;
};

class ContactEditor {
public:
    ContactEditor(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // The names of the custom columns (fldType 2), in definition order.
    bool CustomColumns(std::vector<std::string>& names);
    // The contact of a number, as the dialog shows it in modify mode (a NULL status reads as
    // the first status word, a missing birthday as empty). False when there is none.
    bool Load(const std::string& number, ContactRecord& record);

    // Adds a contact to `folder` (0: no folder selected). Shows the refusal and returns false
    // when the input is refused.
    bool Add(int folder, const ContactInput& input);
    // Modifies the contact whose number is `oldNumber`.
    bool Modify(const std::string& oldNumber, const ContactInput& input);

private:
    struct Checked {
        ContactInput in;
        std::string birthday;  // stored form
        bool nullStatus = false;
        std::vector<std::pair<std::string, std::string>> custom;  // quoted name, value
    };
    bool Check(const ContactInput& input, bool adding, const std::string& oldNumber, Checked& out);
    bool Refuse(const std::string& text);

    AppContext& m_ctx;
    UiPort& m_ui;
};

}  // namespace dovl

#pragma once
// The advanced contact search ("名片高级搜索"): a condition over the contact columns, joined by
// AND ("满足所有条件") or OR ("满足任意条件"), with every value bound. The address book runs it
// over all folders or, bracketed, within the current folder.
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "store/SqlParam.h"

namespace dovl {

class AppContext;
class CADODatabase;
class UiPort;

struct ContactSearchInput {
    std::string name, salutation, number, sex, status, remark;  // empty: not a condition
    std::optional<DateTime> birthday;                            // only the date counts
    std::string customColumn, customText;                        // both needed for a condition
    bool matchAll = true;                                        // "满足所有条件"
};

// A condition text without WHERE, with "?" for each value, and the values in order.
struct ContactCondition {
    std::string sql;
    std::vector<SqlParam> params;
};

// The custom columns the dialog offers (shown custom columns of 用户表, in ID order).
bool SearchableCustomColumns(CADODatabase& db, std::vector<std::string>& names);

// Builds the condition. Refuses, with "请先选择一个查询条件再搜索!", an input without any
// condition. The status word that stands for a stored NULL ("订阅", or "新号码" of a white-list
// account) also finds contacts whose status is NULL. A custom column that is not one of
// SearchableCustomColumns is refused.
bool BuildContactCondition(AppContext& ctx, UiPort& ui, const ContactSearchInput& input, ContactCondition& out);

// The WHERE text of a search: the whole condition in brackets, and when `folder` is positive
// the folder limit after it (binds the folder twice; `params` gets them).
std::string ScopedContactCondition(const ContactCondition& condition, int folder, std::vector<SqlParam>& params);

}  // namespace dovl

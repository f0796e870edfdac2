/*
 * Builds the bound SQL condition of the advanced contact search and limits it to a folder.
 * BuildContactCondition appends one clause for each filled field through a shared add step, which
 * keeps the "?" placeholders and the parameter list in the same order. It checks a custom column
 * against SearchableCustomColumns. ScopedContactCondition then brackets the result and appends the
 * folder limit.
 */
#include "records/ContactSearch.h"

#include <algorithm>

#include "UiPort.h"
#include "addressbook/AddressBookSql.h"
#include "app/AppContext.h"
#include "store/CADORecordset.h"

namespace dovl {

bool SearchableCustomColumns(CADODatabase& db, std::vector<std::string>& names) {
    names.clear();
    CADORecordset rs(db);
    if (!rs.Open("SELECT * FROM 名片列自定义 WHERE tblName = '用户表' and  fldType = 2  AND isHide = FALSE ORDER BY ID "))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) names.push_back(rs.GetFieldText("vwName"));
    return true;
}

bool BuildContactCondition(AppContext& ctx, UiPort& ui, const ContactSearchInput& in, ContactCondition& out) {
    out = {};
    const std::string joiner = in.matchAll ? " AND " : " OR ";
    // The joiner goes in only before the second and later clauses, so a single field gives a
    // condition with no leading AND or OR.
    auto add = [&](const std::string& condition, std::vector<SqlParam> values) {
        if (!out.sql.empty()) out.sql += joiner;
        out.sql += condition;
        for (auto& v : values) out.params.emplace_back(std::move(v));
    };
    auto like = [&](const char* column, const std::string& raw) {
        const std::string text = TrimText(raw);
        if (!text.empty()) add(std::string(column) + " LIKE ? ESCAPE '\\'", {ContainsPattern(text)});
    };
    like("姓名", in.name);
    like("称呼", in.salutation);
    like("手机号码", in.number);
    like("性别", in.sex);
    if (const std::string status = TrimText(in.status); !status.empty()) {
        const std::vector<std::string> choices = ContactStatusChoices(IsWhiteListAccount(ctx));
        // Only the first status choice also matches a NULL or empty status; any other word must
        // match stored text.
        if (!choices.empty() && status == choices.front())
            add("(状态 LIKE ? ESCAPE '\\' OR 状态 IS NULL OR 状态 = '')", {ContainsPattern(status)});
        else
            add("状态 LIKE ? ESCAPE '\\'", {ContainsPattern(status)});
    }
    if (const std::string text = TrimText(in.customText); !in.customColumn.empty() && !text.empty()) {
        std::vector<std::string> columns;
        std::string quoted;
        // The column name goes into the SQL text itself, so it must be one of the offered columns
        // and pass QuoteColumnName; only its value is bound.
        if (!SearchableCustomColumns(ctx.db, columns) ||
            std::find(columns.begin(), columns.end(), in.customColumn) == columns.end() ||
            !QuoteColumnName(in.customColumn, quoted)) {
            ui.MessageBox("没有可搜索的列[" + in.customColumn + "]!", kNoticeCaption, MsgIcon::Information);
            return false;
        }
        add(quoted + " LIKE ? ESCAPE '\\'", {ContainsPattern(text)});
    }
    like("备注", in.remark);
    if (in.birthday) {
        DateTime day = *in.birthday;
        day.hour = day.minute = day.second = 0;
        // The birthday becomes a whole-day range: a time of 15:30 is cleared to 00:00, and the
        // upper bound, which is exclusive, lies 86400 seconds later.
        add("(生日 >= ? AND 生日 < ?)", {SqlDate{day}, SqlDate{day.AddSeconds(86400)}});
    }
    if (out.sql.empty()) {
        ui.MessageBox("请先选择一个查询条件再搜索!", kNoticeCaption, MsgIcon::Information);
        return false;
    }
    return true;
}

std::string ScopedContactCondition(const ContactCondition& condition, int folder, std::vector<SqlParam>& params) {
    params = condition.params;
    // The brackets keep an OR condition apart from the folder limit; without them "a OR b AND
    // folder" would apply the folder only to b.
    std::string where = "(" + condition.sql + ")";
    if (folder > 0) {
        where += std::string(" AND ") + kInFolder;
        params.emplace_back(folder);
        params.emplace_back(folder);
    }
    return where;
}

}  // namespace dovl

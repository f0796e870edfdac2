#pragma once
// The rules of the send screen's list of receiving numbers that need no window: filtering typed
// or loaded lines into valid numbers, reading a number file, adding a typed number, and removing
// or picking the numbers of one carrier.
#include <string>
#include <string_view>
#include <vector>

#include "send/MessageRules.h"

namespace dovl {

// What a filter did with its lines.
struct NumberFilterResult {
    std::vector<std::string> taken;  // valid, new numbers in their order
    int invalid = 0;                 // lines that are no valid number (empty lines not counted)
    int duplicates = 0;              // numbers already in the list or met before
    int phs = 0;                     // valid numbers starting with "0", left out by the mobile-only rule
};

// The file loader's rule: each line trimmed, taken when IsValidPhoneNumber holds, it does not
// start with "0" and it has 11 characters; duplicates of `existing` or of earlier lines are left
// out.
NumberFilterResult FilterNumberLines(const std::vector<std::string>& lines, const std::vector<std::string>& existing = {});

// Splits a text into lines (LF, CR LF or CR).
std::vector<std::string> SplitLines(std::string_view text);

// Reads a number file and filters its lines: ".txt" (UTF-8, GBK, or UTF-16 with its byte-order
// mark), or the first column of an ".xls"/".xlsx" workbook. False with the message
// "打开加载文件[path]失败!" in `error` when the file cannot be read or decoded (followed by the
// reason when the text's encoding is to blame), or is of another kind.
bool ReadNumberFile(const std::string& path, NumberFilterResult& result, std::string& error,
                    const std::vector<std::string>& existing = {});

// Adds `taken` to `list`, then sorts the list ascending and removes duplicates (the loader's
// final step).
void MergeNumbers(std::vector<std::string>& list, const std::vector<std::string>& taken);

// A number typed into the number box, for an ordinary account: trimmed; "不能输入0开头的号码！" for
// one starting with "0"; ignored (empty message, false) when it is no valid number;
// "您录入的号码已选择!" when it is in the list already. True when it was appended.
bool AddTypedNumber(std::vector<std::string>& list, std::string_view typed, std::string& message);

// Removes every number of the carrier (InCarrierList with its list); returns how many.
std::size_t RemoveCarrierNumbers(std::vector<std::string>& list, Carrier carrier, const MessageRuleValues& values);
// Removes every number starting with "0"; returns how many.
std::size_t RemovePhsNumbers(std::vector<std::string>& list);
// The numbers of one carrier, in list order (for the carrier exports).
std::vector<std::string> CarrierNumbers(const std::vector<std::string>& list, Carrier carrier, const MessageRuleValues& values);

// The first character of `text` that GBK cannot carry, or an empty text when every character can.
std::string FirstNonGbkCharacter(std::string_view text);

}  // namespace dovl

#pragma once
// What every service page shares: the reply check with the service's error-code table and
// the encoding of free-text parameter values.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dovl {

class UiPort;

// True only for a reply that parses and whose ErrorNum element reads "0". An empty reply or
// one without ErrorNum (a time-out text, a transport error text, broken XML) is false and
// changes nothing. Any other ErrorNum puts its ServiceErrorText into *lastErrorText (when
// given) and, with showMessage set and a port given, shows
// "服务器操作失败，原因[<text>]!" in a notice box.
bool CheckReply(const std::string& reply, bool showMessage, std::string* lastErrorText, UiPort* ui);

// Why an exchange did not bring a usable reply, for the log and the message pane: the
// transport's failure (time-out, no connection, broken transfer, an HTTP status other than
// 200), a reply that does not parse, one without ErrorNum, or a service error code with its
// text. Empty when ErrorNum is "0" or `quietCode` (a page's "nothing to fetch").
// `result` is the result of ServiceClient::Get or Post, `transportError` its LastError().
std::string ExchangeFailureReason(int result, const std::string& reply, const std::string& transportError,
                                  std::string_view quietCode = {});

// The text of a service error code, or "未知的服务器系统错误!" for a code not in the table.
std::string ServiceErrorText(std::string_view code);

// The work buffer of an encoded value held 800 000 bytes: an encoded value must be shorter.
inline constexpr std::size_t kMaxEncodedParamBytes = 800000;

class ParamValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Encodes a free-text parameter value (UTF-8 in): blanks at both ends removed, converted to
// GBK, "%" written as "%25" and every byte outside the plain set as "%xx" (lower-case hex).
// Throws ParamValueError when the text holds a character GBK cannot carry or when the
// encoded form would reach kMaxEncodedParamBytes.
std::string EncodeParamValue(std::string_view text);

// The same without exceptions: false with the reason in *error; `out` untouched then.
bool TryEncodeParamValue(std::string_view text, std::string& out, std::string* error = nullptr);

}  // namespace dovl

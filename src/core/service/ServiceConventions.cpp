/*
 * Turns service replies and transport results into texts, and encodes free-text parameter values.
 * ServiceErrorText looks codes up in a fixed table. CheckReply and ExchangeFailureReason both
 * parse the reply with XmlReply and read its ErrorNum child. The first only decides success and
 * reports the code's text; the second names any kind of failure, testing the transport result
 * before it parses. EncodeParamValue is a throwing wrapper over TryEncodeParamValue, which trims
 * the text, converts it to GBK and percent-encodes it.
 */
#include "service/ServiceConventions.h"

#include <array>
#include <cstring>
#include <utility>

#include "UiPort.h"
#include "platform/TextCodec.h"
#include "service/ServiceClient.h"
#include "service/XmlReply.h"

namespace dovl {
namespace {

// The service's error codes and their texts, as the service documents them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kErrorTexts{{
    {"1000", "当前用户已经登录"},
    {"1001", "当前用户没有登录"},
    {"1002", "登录被拒绝，可能是登录信息（帐户、密码）不对，也可能是帐户被禁用"},
    {"2001", "短信发送失败"},
    {"2002", "短信库存不足"},
    {"2003", "存在无效的手机号码"},
    {"2004", "短信内容包含禁用词语"},
    {"2005", "短信无法取消"},
    {"2006", "无法获取短信转发和自动应答设置参数"},
    {"2007", "自定义短信模板不正确"},
    {"2008", "短信签名不正确或者没有签名"},
    {"2009", "短信模版错误"},
    {"3001", "没有要接收的短信"},
    {"3002", "没有要接收的回复状态"},
    {"3003", "没有已提交的定时短信"},
    {"4001", "当前用户不是管理员"},
    {"4002", "没有足够的短信数量可供分配"},
    {"4003", "不能新增子帐户，已达到数量限制"},
    {"4004", "该子帐户不存在"},
    {"4005", "该子落款不存在"},
    {"4006", "子帐号重名，不能创建"},
    {"5001", "未能获得软件封面信息"},
    {"6001", "试用帐户，不能修改密码"},
    {"9001", "JobID参数不符合要求"},
    {"9002", "SendDate或SendTime参数不是有效日期"},
    {"9003", "短信内容长度超过300"},
    {"9004", "参数不符合要求"},
    {"9099", "其它系统错误"},
}};

// Bytes copied as they are: letters, digits and ' ! ( ) * - . / : _ ~.
bool IsPlainByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    // strchr also finds the string's terminating zero, so byte 0 must be excluded first or it
    // would count as plain.
    return c != 0 && std::strchr("'!()*-./:_~", c) != nullptr;
}

}  // namespace

std::string ServiceErrorText(std::string_view code) {
    // A linear search over the pairs; a code matches only when its text is identical, so " 1000"
    // or "01000" falls through to the unknown text.
    for (const auto& [key, text] : kErrorTexts)
        if (key == code) return std::string(text);
    return "未知的服务器系统错误!";
}

std::string ExchangeFailureReason(int result, const std::string& reply, const std::string& transportError,
                                  std::string_view quietCode) {
    // Adds the detail in parentheses only when there is one, so an empty LastError leaves the bare
    // text.
    auto withDetail = [](std::string text, const std::string& detail) {
        return detail.empty() ? text : text + "(" + detail + ")";
    };
    // The transport codes are tested before the reply is parsed. kTimedOut is 0, so it must be
    // caught before the last test would report 0 as an HTTP status. A failed exchange's reply text
    // is never read as XML.
    if (result == ServiceClient::kTimedOut) return "服务器操作超时";
    if (result == ServiceClient::kCannotOpen) return withDetail("无法连接到服务器", transportError);
    if (result == ServiceClient::kNoStatus) return withDetail("读不到服务器的应答状态", transportError);
    // A transfer error may carry its message in reply when LastError is empty, so that text
    // becomes the detail.
    if (result >= ServiceClient::kPlatformErrorBase)
        return withDetail("传输失败", transportError.empty() ? reply : transportError);
    // Every remaining value other than 1 is reported as an HTTP status; for example, 404 gives
    // "服务器应答 HTTP 404".
    if (result != ServiceClient::kOk) return "服务器应答 HTTP " + std::to_string(result);
    XmlReply x(reply);
    // A failed parse leaves only the root, so it stops here before any ErrorNum lookup.
    if (!x.HasElements()) return "服务器返回的数据无法解析";
    if (!x.FindChild("ErrorNum")) return "服务器返回的数据缺少 ErrorNum";
    const std::string code = x.ChildText();
    // Empty means success. quietCode lets a page treat its own "nothing to fetch" code, such as
    // "3001", as no failure.
    if (code == "0" || (!quietCode.empty() && code == quietCode)) return {};
    return "服务器返回错误 " + code + ": " + ServiceErrorText(code);
}

bool CheckReply(const std::string& reply, bool showMessage, std::string* lastErrorText, UiPort* ui) {
    if (reply.empty()) return false;
    XmlReply xml(reply);
    // FindChild searches the children of the top element, so ErrorNum must sit directly under it.
    // A reply that failed to parse has no top element and also ends here.
    if (!xml.FindChild("ErrorNum")) return false;
    const std::string code = xml.ChildText();
    if (code == "0") return true;
    const std::string text = ServiceErrorText(code);
    // The text is stored even when no message box is shown.
    if (lastErrorText) *lastErrorText = text;
    if (showMessage && ui) ui->MessageBox("服务器操作失败，原因[" + text + "]!", "提示", MsgIcon::Information);
    return false;
}

bool TryEncodeParamValue(std::string_view text, std::string& out, std::string* error) {
    // Only ASCII blanks are trimmed, and this happens before conversion, so blanks at either end
    // never reach the encoded form.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);

    std::string gbk, why;
    if (!TryUtf8ToGbk(text, gbk, &why)) {
        if (error) *error = "parameter value cannot be sent in GBK: " + why;
        return false;
    }
    // Each GBK byte is copied, or written as % and two lower-case hex digits. For example, "a b%"
    // becomes "a%20b%25", and each byte of a two-byte GBK character (both at or above 0x80) takes
    // three characters.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string encoded;
    // Room for half as many bytes again; escapes beyond that make the string grow.
    encoded.reserve(gbk.size() + gbk.size() / 2);
    for (unsigned char c : gbk) {
        if (c == '%') {
            encoded += "%25";
        } else if (IsPlainByte(c)) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
        // Checked after every byte so the loop stops as soon as the limit is reached; an encoded
        // form of exactly kMaxEncodedParamBytes bytes is already refused.
        if (encoded.size() >= kMaxEncodedParamBytes) {
            if (error)
                *error = "parameter value too long: its encoded form reaches " +
                         std::to_string(kMaxEncodedParamBytes) + " bytes";
            return false;
        }
    }
    // out is written only here, so on either failure it keeps its earlier content.
    out = std::move(encoded);
    return true;
}

std::string EncodeParamValue(std::string_view text) {
    std::string out, error;
    // The reason from the non-throwing form becomes the exception's message.
    if (!TryEncodeParamValue(text, out, &error)) throw ParamValueError(error);
    return out;
}

}  // namespace dovl

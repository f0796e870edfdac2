#pragma once
// The login: input checks, the service host choice, the login and parameter exchanges, the
// account database (created from the template on the first login), the account row, and the
// end state online, offline with local data, or not logged in. The login view collects the
// input and calls Run; the frame then runs the post-login work for the states that allow it.
#include <string>

namespace dovl {

class AppContext;
class CADODatabase;
class ServiceClient;
class UiPort;

struct LoginInput {
    std::string account;
    std::string user;
    std::string password;   // as typed, or a remembered 40-character hash
    bool remember = false;  // "记住密码"
};

enum class LoginResult {
    Refused,         // the input was refused before any request; nothing changed
    Online,          // the service accepted the login
    OfflineLocal,    // the service was unreachable or refused; the account's local data is open
    NotLoggedIn,     // no account database could be used; the connection is on the off-line file
};

// True for an account text whose database file would be one of the program's own files (the
// template or the off-line database), compared without regard to case.
bool IsReservedAccountName(const std::string& account);
inline constexpr const char* kReservedAccountText = "登录帐号不能与程序自身的数据库文件同名(QorvDB、OffLineDB)!";

// The tables every account database holds; a file without one of them is not usable.
bool HasAccountTables(CADODatabase& db);

// The service hosts of setup.ini (keys ServiceHost, the numeric address, and ServiceDomain, the
// domain name); both default to the local service stand-in.
inline constexpr const char* kDefaultServiceHost = "127.0.0.1:8960";
inline constexpr const char* kDefaultServiceDomain = "localhost:8960";
std::string ServiceHostByAddress(const AppContext& ctx);
std::string ServiceHostByDomain(const AppContext& ctx);
// The host the program uses before login (by YuName), e.g. for SoftwareInfo.asp.
std::string DefaultServiceHost(const AppContext& ctx);

class LoginFlow {
public:
    LoginFlow(AppContext& ctx, ServiceClient& client, UiPort& ui);

    // The remembered password of an account whose database exists: true with the stored hash
    // when 记住密码 is set, else false (the view then clears the password field).
    bool RememberedPassword(const std::string& account, std::string& hash);

    // The table check of an existing account database and the choice of the main server. An
    // account database that opens but lacks the tables every account database has (an empty
    // or damaged file) is moved aside as "<file>.broken-<date>" with a notice, so the login
    // recreates it from the template. False when such a file cannot be moved aside.
    bool CheckLocalDatabase(const std::string& account);

    // The whole login. `input.password` becomes the hash that was sent.
    LoginResult Run(LoginInput& input);

    // The login code of the last attempt ("0" on success; empty when no reply arrived).
    const std::string& LoginCode() const { return m_loginCode; }
    // True when Run created the account database.
    bool CreatedDatabase() const { return m_created; }

private:
    bool ReadLoginReply(const std::string& reply);
    bool ReadParaReply(const std::string& reply);
    void OnlineStart(bool withExchanges, const LoginInput& input);
    // A login that stops after the service granted a session: logs that session off at the
    // service and leaves the session record offline, without a session id.
    void AbandonSession();

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::string m_loginCode;
    bool m_created = false;
};

// The agent-signature notice shown as a balloon after an online login (built-in variants 1 to
// 3 only): the joined lines, or empty when the exchange fails.
std::string FetchAgentSign(AppContext& ctx, ServiceClient& client);

// Refreshes the branding record from "SoftwareInfo.asp" (at frame construction).
void FetchSoftwareInfo(AppContext& ctx, ServiceClient& client, UiPort& ui);

// The clear-data command: recreates the account database from the template after asking.
void ClearLocalData(AppContext& ctx, UiPort& ui);

}  // namespace dovl

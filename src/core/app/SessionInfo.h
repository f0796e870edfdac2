#pragma once
// The logged-in session. Defaults are the values before any login.
#include <string>

namespace dovl {

// The account types (UserType) that change what the program allows.
inline constexpr const char* kTrialUserType = "试用用户";
inline constexpr const char* kWhiteListUserType = "白名单用户";

struct SessionInfo {
    std::string ActiveID;
    std::string Account, UserName, PasswordHash;
    std::string SMSSvr, SMSSvr2;   // main and backup server
    std::string CurServer;         // the server every request goes to ("host/qorv/")
    int RightType = 0;             // 1 = administrator of the account
    int CurRight = 0;
    std::string UserType;          // "试用用户", "白名单用户" or another text
    std::string Version;
    std::string SignName;          // signature
    std::string CurSign;           // the login's signature, kept as given
    std::string UserTimeOut;
    int FetchSendStat = 0;         // delivery reports are fetched when not 0
    int LongSMSLen = 69;
    int ShortSMSLen = 40;
    int SegmentUpperLimit = 0;
    long long SMSStock = 0;        // balance
    int RsGroupid = 0;
    bool Online = false;
    // White-list accounts: the authorisation-request mode ("请求授权"), process-wide.
    bool AskAuthorisation = false;
    std::string DbFileName;
    std::string Template;
    std::string LastErrorText;
    std::string SecurityCode;
};

}  // namespace dovl

#pragma once
// What the service tells a white-list account at login: the enterprise's white-list file
// information (the upload's sheet columns, file name and FTP host) and its authorisation data
// (the authorised-number count, the switch state and the authorisation-request text).
#include <string>

namespace dovl {

// "WhiteFile.asp": all fields empty until fetched (or when the exchange failed).
struct WhiteFileInfo {
    std::string ECCode;       // enterprise code; empty = not a white-list enterprise
    std::string ECName;       // enterprise name
    std::string PrdOrdNum;    // enterprise product number
    std::string ServiceCode;
    std::string ServiceName;
    std::string JobID;        // base name of the upload file
    std::string FTPIP;        // FTP host of the upload
};

// "TmContent.asp": filled by the login of a white-list user.
struct AuthorisationData {
    bool loaded = false;      // true once the exchange answered
    long long IcountPs = 0;   // how many numbers the account has authorised
    int enabled = 0;          // the service's authorisation-request switch
    std::string WContent;     // the authorisation-request text
};

}  // namespace dovl

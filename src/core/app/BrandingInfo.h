#pragma once
// The branding texts: built-in variants chosen by setup.ini's SoftwareName, refreshed from the
// service after start. Each field has a fixed capacity in GBK bytes (terminator included),
// which every value is cut to at a character boundary.
#include <array>
#include <string>
#include <string_view>

namespace dovl {

struct BrandingInfo {
    std::string Ini_Name, Login_Intro1, Login_Intro2, Login_Intro3, Help_WebSite, Help_Email, Software_Name,
        Software_Title, Software_Ver, Software_Copyright, Software_Phone, Online_BuyGuide, Online_Purchase,
        Online_Example, Online_FAQ, Online_ContactUs, Online_QQ_Page, TrilSMS, TrilSMSKG, RemoveLTPhone,
        RemoveDXhone, RemoveYDPhone, Urgent_notice;
};

// One field's name (as the service's reply names it), capacity and place in the record.
struct BrandingField {
    const char* name;
    std::size_t capacity;
    std::string BrandingInfo::*member;
};

// The 23 fields in their order; the first 17 (Ini_Name to Online_QQ_Page) are the ones the
// built-in variants carry.
const std::array<BrandingField, 23>& BrandingFields();
inline constexpr std::size_t kBuiltInBrandingFieldCount = 17;

// Sets a field by name, cut to its capacity; false for an unknown name.
bool SetBrandingField(BrandingInfo& info, std::string_view name, std::string_view value);

// Record 0 is the current branding, records 1 to 6 the built-in variants.
using BrandingTable = std::array<BrandingInfo, 7>;

BrandingTable BuiltInBrandingTable();

// The variant whose key equals `softwareName` exactly (first of 1 to 6), else 1.
int FindBranding(const BrandingTable& table, std::string_view softwareName);

// Copies the 17 fields Ini_Name to Online_QQ_Page of record `index` into record 0; the other
// fields of record 0 stay as they are.
void SelectBranding(BrandingTable& table, int index);

}  // namespace dovl

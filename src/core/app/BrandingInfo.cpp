/*
 * Holds the field table that names each branding string, its byte capacity and its member, and
 * builds the branding table from it. Values enter a record through SetBrandingField, so each one
 * is cut to the table's capacity, whether it comes from the built-in variants or from a service
 * reply. BuiltInBrandingTable fills records 1 to 6 from the private variant list and leaves record
 * 0 empty. SelectBranding later copies the leading fields of a chosen record into record 0, and
 * FindBranding maps a SoftwareName to that record's index.
 */
#include "app/BrandingInfo.h"

#include "platform/TextCodec.h"

namespace dovl {

const std::array<BrandingField, 23>& BrandingFields() {
    // The order matters. SelectBranding copies the first kBuiltInBrandingFieldCount entries, so
    // the 17 fields the variants set must stay at the front. A caller that starts its loop at
    // index 1 skips Ini_Name.
    static const std::array<BrandingField, 23> fields = {{
        {"Ini_Name", 20, &BrandingInfo::Ini_Name},
        {"Login_Intro1", 100, &BrandingInfo::Login_Intro1},
        {"Login_Intro2", 100, &BrandingInfo::Login_Intro2},
        {"Login_Intro3", 100, &BrandingInfo::Login_Intro3},
        {"Help_WebSite", 100, &BrandingInfo::Help_WebSite},
        {"Help_Email", 50, &BrandingInfo::Help_Email},
        {"Software_Name", 200, &BrandingInfo::Software_Name},
        {"Software_Title", 50, &BrandingInfo::Software_Title},
        {"Software_Ver", 100, &BrandingInfo::Software_Ver},
        {"Software_Copyright", 50, &BrandingInfo::Software_Copyright},
        {"Software_Phone", 30, &BrandingInfo::Software_Phone},
        {"Online_BuyGuide", 100, &BrandingInfo::Online_BuyGuide},
        {"Online_Purchase", 100, &BrandingInfo::Online_Purchase},
        {"Online_Example", 100, &BrandingInfo::Online_Example},
        {"Online_FAQ", 100, &BrandingInfo::Online_FAQ},
        {"Online_ContactUs", 100, &BrandingInfo::Online_ContactUs},
        {"Online_QQ_Page", 100, &BrandingInfo::Online_QQ_Page},
        {"TrilSMS", 602, &BrandingInfo::TrilSMS},
        {"TrilSMSKG", 2, &BrandingInfo::TrilSMSKG},
        {"RemoveLTPhone", 100, &BrandingInfo::RemoveLTPhone},
        {"RemoveDXhone", 100, &BrandingInfo::RemoveDXhone},
        {"RemoveYDPhone", 200, &BrandingInfo::RemoveYDPhone},
        {"Urgent_notice", 602, &BrandingInfo::Urgent_notice},
    }};
    return fields;
}

bool SetBrandingField(BrandingInfo& info, std::string_view name, std::string_view value) {
    // A linear search by exact, case-sensitive name; the first matching entry wins.
    for (const BrandingField& f : BrandingFields()) {
        if (name == f.name) {
            // The capacity counts the terminator; a longer value is cut, never half a character.
            info.*f.member = CutToGbkBytes(value, f.capacity - 1);
            return true;
        }
    }
    // The record is left unchanged for an unknown name.
    return false;
}

namespace {

// The key is what FindBranding matches SoftwareName against, because it is stored as Ini_Name.
struct Variant {
    const char* key;
    const char* product;
    const char* copyright;
    const char* phone;
    const char* site;  // host of the variant's web pages
};

// The default product and its regional re-brandings.
const Variant kVariants[6] = {
    {"Qorvsoft", "鸥讯通", "鸥讯软件 版权所有", "400-000-0000", "www.qorvsoft.example"},
    {"QorvBJ", "鸥讯通(北京)", "鸥讯通北京运营中心", "010-0000-0000", "bj.qorvsoft.example"},
    {"QorvSH", "鸥讯通(上海)", "鸥讯通上海运营中心", "021-0000-0000", "sh.qorvsoft.example"},
    {"QorvGZ", "鸥讯通(广州)", "鸥讯通广州运营中心", "020-0000-0000", "gz.qorvsoft.example"},
    {"QorvSZ", "鸥讯通(深圳)", "鸥讯通深圳运营中心", "0755-0000-0000", "sz.qorvsoft.example"},
    {"QorvCD", "鸥讯通(成都)", "鸥讯通成都运营中心", "028-0000-0000", "cd.qorvsoft.example"},
};

}  // namespace

BrandingTable BuiltInBrandingTable() {
    BrandingTable table{};
    // Variant i goes to record i + 1, so the first variant becomes record 1, the record that
    // FindBranding and SelectBranding fall back to.
    for (int i = 0; i < 6; ++i) {
        const Variant& v = kVariants[i];
        BrandingInfo& b = table[static_cast<size_t>(i + 1)];
        // Each page address below is this base followed by a page name. TrilSMS, TrilSMSKG, the
        // Remove lists and Urgent_notice are not set here and stay empty in records 1 to 6.
        std::string site = std::string("http://") + v.site + "/";
        SetBrandingField(b, "Ini_Name", v.key);
        SetBrandingField(b, "Login_Intro1", "使用说明：");
        SetBrandingField(b, "Login_Intro2", std::string("1、请使用") + v.product + "的服务帐号、用户名和密码登录。");
        SetBrandingField(b, "Login_Intro3", "2、郑重声明：本系统拒绝发送任何形式的非法短信和号码段垃圾短信。");
        SetBrandingField(b, "Help_WebSite", site);
        SetBrandingField(b, "Help_Email", std::string("mailto:service@") + v.site);
        SetBrandingField(b, "Software_Name", v.product);
        SetBrandingField(b, "Software_Title", std::string("关于 ") + v.product);
        SetBrandingField(b, "Software_Ver", std::string(v.product) + "  版本 7.0");
        SetBrandingField(b, "Software_Copyright", v.copyright);
        SetBrandingField(b, "Software_Phone", std::string("客服热线：") + v.phone);
        SetBrandingField(b, "Online_BuyGuide", site + "buyguide.html");
        SetBrandingField(b, "Online_Purchase", site + "purchase.html");
        SetBrandingField(b, "Online_Example", site + "example.html");
        SetBrandingField(b, "Online_FAQ", site + "faq.html");
        SetBrandingField(b, "Online_ContactUs", site + "contact.html");
        SetBrandingField(b, "Online_QQ_Page", site + "im.html");
    }
    return table;
}

int FindBranding(const BrandingTable& table, std::string_view softwareName) {
    // An empty name and an unmatched name both give 1. The comparison is exact, so a name that
    // differs only in case counts as no match.
    if (softwareName.empty()) return 1;
    for (int i = 1; i <= 6; ++i)
        if (table[static_cast<size_t>(i)].Ini_Name == softwareName) return i;
    return 1;
}

void SelectBranding(BrandingTable& table, int index) {
    // An out-of-range index, for example 0 or 7, selects record 1 instead of reading outside the
    // array.
    if (index < 1 || index > 6) index = 1;
    const auto& fields = BrandingFields();
    // Only the first 17 fields are copied, so the later fields of record 0 keep whatever the
    // service set in them.
    for (size_t k = 0; k < kBuiltInBrandingFieldCount; ++k)
        table[0].*fields[k].member = table[static_cast<size_t>(index)].*fields[k].member;
}

}  // namespace dovl

/*
 * Computes and checks the signatures that requests carry. For each API action, a table lists the
 * form fields that are signed, in a fixed order. FindActionSpec picks an action's table, and
 * MissingField reports the first field a request lacks. ExpectedSum then builds the MD5 "sum" that
 * the request must match from the action name, the field values, the version and the private key.
 * MembersSignature signs members-area parameters separately, hashing them in sorted order with a
 * constant.
 */
#include "sandbox/signing.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

// Passed in the table's required slot, so fields written without it are required.
constexpr bool kOptional = false;

// Written out per action rather than sorted at run time: this table is checked
// against the documented order by the tests, and the client computes its own.
const std::vector<TActionSpec>& Specs() {
    // Built once on first use; the function-local static makes that initialisation thread-safe.
    static const std::vector<TActionSpec> specs = {
        {"getUserBalance", {{"currency"}, {"key"}}},
        {"setNewCurrency", {{"currency"}, {"key"}}},
        {"checkCampaignPrice", {{"key"}, {"list_id"}, {"sender"}, {"text"}}},
        {"checkCampaignPriceGroup", {{"key"}, {"phones"}, {"sender"}, {"text"}}},
        {"checkCampaignPriceExt",
         {{"key"}, {"list_id"}, {"lng"}, {"sendOption"}, {"sender"}, {"text"}}},
        {"checkCampaignPriceGroupExt",
         {{"key"}, {"lng"}, {"phones"}, {"sendOption"}, {"sender"}, {"text"}}},
        {"sendSmsGroup",
         {{"batch"},
          {"batchinterval"},
          {"controlnumber"},
          {"datetime"},
          {"key"},
          {"phones"},
          {"sendOption"},
          {"sender"},
          {"sms_lifetime"},
          {"text"}}},
        {"createCampaign",
         {{"batch"},
          {"batchinterval"},
          {"controlnumber"},
          {"datetime"},
          {"key"},
          {"list_id"},
          {"sendOption"},
          {"sender"},
          {"sms_lifetime"},
          {"text"}}},
        {"addAddressbook", {{"description"}, {"key"}, {"name"}}},
        {"delAddressbook", {{"idAddressBook"}, {"key"}}},
        {"getAddressbook", {{"idAddressBook", kOptional}, {"key"}}},
        {"editAddressbook",
         {{"idAddressBook"}, {"key"}, {"newDescr", kOptional}, {"newName", kOptional}}},
        {"addPhoneToAddressBook", {{"idAddressBook"}, {"key"}, {"phone"}, {"variables"}}},
        {"getPhoneFromAddressBook",
         {{"idAddressBook", kOptional}, {"idPhone", kOptional}, {"key"}}},
        {"delPhoneFromAddressBook", {{"idAddressBook"}, {"idPhone", kOptional}, {"key"}}},
        {"delPhoneFromAddressBookGroup", {{"idAddressBook"}, {"idPhones", kOptional}, {"key"}}},
        {"editPhone", {{"idPhone"}, {"key"}, {"phone"}, {"variables"}}},
        {"getCampaignDeliveryStats", {{"id"}, {"key"}}},
        {"getCampaignDeliveryStatsGroup", {{"id"}, {"key"}}},
        {"gettaskinfo", {{"key"}, {"taskIds"}}},
        {"getCampaignList",
         {{"from", kOptional, "-1"},
          {"key"},
          {"offset", kOptional, "-1"},
          {"orderby", true, {}, "desc"}}},
        {"getException",
         {{"from", kOptional},
          {"idAddresBook", kOptional},
          {"idException", kOptional},
          {"key"},
          {"offset", kOptional},
          {"phone", kOptional}}},
        {"addPhoneToExceptions",
         {{"idPhone", kOptional}, {"key"}, {"phone", kOptional}, {"reason", kOptional}}},
        {"delPhoneFromExceptions",
         {{"idException", kOptional}, {"idPhone", kOptional}, {"key"}, {"phone", kOptional}}},
        {"gettimezonelist", {{"key"}}},
        {"gettimezone", {{"key"}}},
        {"settimezone", {{"key"}, {"tz"}}},
        {"getpricebycountrycode", {{"count"}, {"countrycode"}, {"key"}}},
        {"deleteCampaign", {{"id", kOptional, "0"}, {"key"}}},
        {"getSendTypes", {{"key"}, {"lng"}}},
    };
    return specs;
}

// addPhoneToAddressBook carrying several phones in "data" signs a different set of fields than the
// single-phone form.
const TActionSpec& SeveralPhonesSpec() {
    static const TActionSpec spec = {"addPhoneToAddressBook",
                                     {{"data"}, {"idAddressBook"}, {"key"}}};
    return spec;
}

} // namespace

// The "data" variant wins whenever that field is present, whatever else the form holds. An unknown
// action gives nullptr.
const TActionSpec* FindActionSpec(std::string_view action, const TFormFields& form) {
    if (action == "addPhoneToAddressBook" && form.count("data"))
        return &SeveralPhonesSpec();
    const auto& specs = Specs();
    const auto it = std::find_if(specs.begin(), specs.end(),
                                 [&](const TActionSpec& s) { return s.action == action; });
    return it == specs.end() ? nullptr : &*it;
}

// "sum" is reported before any table field. Optional fields are never reported, and an empty view
// means nothing is missing.
std::string_view MissingField(const TActionSpec& spec, const TFormFields& form) {
    if (!form.count("sum"))
        return "sum";
    for (const TSignedField& f : spec.fields) {
        if (f.required && !form.count(f.name))
            return f.name;
    }
    return {};
}

// For example, getUserBalance with currency=RUB, key=K and private key P hashes
// "getUserBalanceRUBK3.0P".
std::string ExpectedSum(const TActionSpec& spec, const TFormFields& form,
                        std::string_view privateKey) {
    std::string text(spec.action);
    for (const TSignedField& f : spec.fields) {
        // A field with literal text signs that text whatever value the form sends.
        if (!f.literal.empty()) {
            text += f.literal;
            continue;
        }
        const auto it = form.find(f.name);
        // A field missing from the form adds its absent text instead of a value.
        text += it == form.end() ? f.absent : std::string_view(it->second);
    }
    text += "3.0";
    text += privateKey;
    return Md5Hex(text);
}

// Each parameter except "cs" becomes name+value, and the whole strings are sorted, not the names
// alone. For example, b=1 and a=2 give "a2b1" followed by the constant.
std::string MembersSignature(const TFormFields& params, std::string_view constant) {
    std::vector<std::string> parts;
    for (const auto& [name, value] : params) {
        if (name != "cs")
            parts.push_back(name + value);
    }
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const std::string& p : parts)
        text += p;
    text += constant;
    return Md5Hex(text);
}

// The result is always 32 lowercase hex characters, since toHex writes lowercase.
std::string Md5Hex(std::string_view bytes) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

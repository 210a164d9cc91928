#pragma once

#include "sandbox/formcodec.h"

#include <QByteArray>

#include <string>
#include <string_view>
#include <vector>

// One parameter that takes part in an action's "sum", in signing order.
struct TSignedField {
    std::string_view name;
    // The client always sends this line; its absence is a malformed request.
    bool required = true;
    // Value signed when the line is absent (the client leaves out some numbers but
    // still signs them).
    std::string_view absent = {};
    // Signed as this text whatever the line holds.
    std::string_view literal = {};
};

struct TActionSpec {
    std::string_view action;
    std::vector<TSignedField> fields;
};

// The action's signing rule, or nullptr for an unknown action. addPhoneToAddressBook
// has two forms; the "data" field picks the several-phones one.
const TActionSpec* FindActionSpec(std::string_view action, const TFormFields& form);

// First required field missing from the form, or empty.
std::string_view MissingField(const TActionSpec& spec, const TFormFields& form);

// Lower-case hex MD5 of the action name, the signed values in order, "3.0" and the
// private key.
std::string ExpectedSum(const TActionSpec& spec, const TFormFields& form,
                        std::string_view privateKey);

// "cs" of a members-site request: name+value texts sorted, joined, then the constant.
std::string MembersSignature(const TFormFields& params, std::string_view constant);

std::string Md5Hex(std::string_view bytes);

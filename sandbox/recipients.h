#pragma once

#include "sandbox/pricing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TRecipient {
    TPhoneInfo phone;
    std::string variable; // personal values, UTF-8, ";"-separated
};

// The recipient list as the client sends it: [["380671234567","Ann;"],["380501234567"]].
// Read as a stream, so a million recipients cost the list and not a document tree.
// nullopt when the text is not such a list.
std::optional<std::vector<TRecipient>> ParseRecipients(std::string_view json);

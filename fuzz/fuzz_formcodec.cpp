// The sandbox's form decoder: request bodies of the API, the key request and the
// members site, as any client may send them.

#include "sandbox/formcodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto form = DecodeForm(body))
        (void)FieldOf(*form, "sum");
    (void)DecodeMembersBody(body);
    (void)PercentDecode(body, true);
    (void)PercentDecode(body, false);
    (void)IsValidUtf8(body);
    return 0;
}

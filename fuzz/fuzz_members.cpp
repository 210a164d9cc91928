// Answers of the maker's sites: the members site's JSON (account creation, phone
// confirmation, country) and the update page with its version markers.

#include "account/members.h"
#include "account/updatecheck.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = FuzzText(data, size);
    (void)RegistrationSucceeded(answer);
    (void)ResultIsTrue(answer);
    (void)PhoneCountsAsConfirmed(answer);
    (void)ParseRegErrors(answer);
    (void)ParseCountry(answer);
    (void)ExtractRemoteVersion(answer);
    (void)IsNewerVersion(answer, 100);
    return 0;
}

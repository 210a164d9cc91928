// The members site's JSON answers: account creation, phone confirmation, country.

#include "fuzzsupport.h"
#include "members.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = FuzzText(data, size);
    (void)RegistrationSucceeded(answer);
    (void)ResultIsTrue(answer);
    (void)PhoneCountsAsConfirmed(answer);
    (void)ParseRegErrors(answer);
    (void)ParseCountry(answer);
    return 0;
}

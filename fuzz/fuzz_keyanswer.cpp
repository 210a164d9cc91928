// The members site's answer to the key request (GETKEYS).

#include "fuzzsupport.h"
#include "service/apikeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString publicKey;
    QString privateKey;
    int status = 0;
    (void)ParseKeyAnswer(FuzzText(data, size), publicKey, privateKey, status);
    return 0;
}

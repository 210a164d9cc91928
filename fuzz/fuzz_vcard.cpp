// The contact card reader on any bytes: no crash, and every card it hands on
// holds fields an import can take (one line each, the chosen phone among the
// card's numbers).

#include "fileformats/vcard.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LooksLikeVCard(bytes);
    ReadVCards(bytes, [](const TVCard& card) {
        const QStringList fields = VCardFields(card);
        for (const QString& field : fields)
            if (field.contains(u'\n') || field.contains(u'\r')) {
                std::fprintf(stderr, "vcard: a line break in a field\n");
                std::abort();
            }
        if (card.ChosenPhone() >= card.phones.size() || card.Mobiles() > card.phones.size())
            std::abort();
        return true;
    });
    return 0;
}

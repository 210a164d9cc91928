/*
 * Reads and writes what the Lite window keeps in the settings store: its position, the phone
 * column's width and the recipient history. ReadLiteStored also takes over older histories and,
 * for a non-empty login, migrates the old recipient list into a book. WriteLiteStored saves the
 * history or, with savePhones off, erases it.
 */
#include "shell/litehistory.h"

#include "addressbooks/bookstore.h"
#include "core/settingsstore.h"
#include "messaging/literules.h"

namespace {

const QString kRecipientSection = QStringLiteral("To");

} // namespace

TLiteStored ReadLiteStored(const QString& login) {
    const auto store = OpenSettingsStore(IsPortableMode());
    TLiteStored stored;
    // Old-style values under the same section name are taken out first, and the current list is
    // then read into the same list before RecipientDropDown builds the entries.
    QStringList recipients = TakeOldHistoryValues(*store, QStringLiteral("To"));
    ReadStringList(*store, kRecipientSection, kRecipientSection, recipients);
    stored.recipients = RecipientDropDown(recipients);
    stored.widthPhoneCol =
        int(store->ReadInteger(kMainSection, QStringLiteral("WidthPhoneCol"), -1));
    // A key missing from the store leaves Left or Top unset rather than -1.
    for (auto [key, value] : {std::pair{"Left", &stored.left}, std::pair{"Top", &stored.top}})
        if (store->ValueExists(kMainSection, QString::fromLatin1(key)))
            *value = int(store->ReadInteger(kMainSection, QString::fromLatin1(key), -1));
    if (!login.isEmpty()) {
        EnsureBookFolder(login);
        // The older versions' single recipient list becomes a book.
        MigrateOldRecipientList(*store, login);
    }
    // Flushed here because the takeover and the migration may have changed the store too.
    store->Flush();
    return stored;
}

void WriteLiteStored(const TLiteToStore& kept) {
    const auto store = OpenSettingsStore(IsPortableMode());
    store->WriteInteger(kMainSection, QStringLiteral("Left"), kept.position.x());
    store->WriteInteger(kMainSection, QStringLiteral("Top"), kept.position.y());
    store->DeleteKey(kMainSection, QStringLiteral("pwd"));
    if (kept.savePhones) {
        WriteStringList(*store, kRecipientSection, kRecipientSection, true,
                        RecipientHistoryToSave(kept.current, kept.numbers, kept.group));
    } else {
        // Numbers the user does not want kept go, the older versions' with them.
        store->EraseSection(kRecipientSection);
        for (const char* section : {"Velura SMSFrom", "Velura SMSTo", "Velura SMSMesID"})
            store->EraseSection(QString::fromLatin1(section));
    }
    store->EraseSection(QStringLiteral("Phone"));
    store->WriteInteger(kMainSection, QStringLiteral("WidthPhoneCol"), kept.widthPhoneCol);
    store->Flush();
}

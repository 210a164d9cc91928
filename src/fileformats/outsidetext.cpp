/*
 * Reads an outside text file whole and decodes it, or fills error with a translated message naming
 * the file in native separators. Each refusal from ReadRegularFile gets its own message.
 */
#include "fileformats/outsidetext.h"

#include "core/textfile.h"
#include "core/veluralng.h"

#include <QDir>

namespace {

// Looks the key up in the PhoneBook section, with def as the fallback, and fills value into the
// text.
QString ErrorText(const QString& key, const QString& def, const QString& value) {
    return FormatLangText(LangString(QStringLiteral("PhoneBook"), key, def), {value});
}

} // namespace

QString ReadTextFileWhole(const QString& path, bool* ok, QString* error) {
    *ok = false;
    QByteArray bytes;
    switch (ReadRegularFile(path, kMaxTextFileBytes, bytes)) {
    case TFileRead::Ok:
        *ok = true;
        return DecodeText(bytes);
    case TFileRead::TooLarge:
        *error =
            ErrorText(QStringLiteral("ErrTooLarge"), QStringLiteral("The file %s is too large."),
                      QDir::toNativeSeparators(path));
        return {};
    case TFileRead::NotRegular:
        *error =
            ErrorText(QStringLiteral("ErrNotRegular"), QStringLiteral("%s is not a regular file."),
                      QDir::toNativeSeparators(path));
        return {};
    // Missing, Failed and any status not named in the switch fall through to the general read
    // message below it.
    case TFileRead::Missing:
    case TFileRead::Failed:
        break;
    }
    *error = ErrorText(QStringLiteral("ErrRead"), QStringLiteral("Cannot read the file %s."),
                       QDir::toNativeSeparators(path));
    return {};
}

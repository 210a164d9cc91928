// The settings file: the input is the file as the program finds it. Every stored
// setting is loaded, the history lists are read, and a value read from the file
// must come back unchanged once the program has written it.

#include "core/secretstore.h"
#include "core/settings.h"
#include "core/settingsstore.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// No keyring: the password is read from the file, as on a desktop without one.
class TNoKeyring : public ISecretStore {
public:
    bool Available() override { return false; }
    bool Read(const QString&, QString&) override { return false; }
    bool Write(const QString&, const QString&) override { return false; }
    bool Remove(const QString&) override { return false; }
};

// The file is written as UTF-8: a lone surrogate read from a UTF-16 file comes
// back as U+FFFD, which is the sound result and no loss of the file's text.
QString AsWritten(const QString& text) {
    // A U+FEFF that begins a value is text there, not a byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return utf8(text.toUtf8());
}

QStringList AsWritten(const QStringList& list) {
    QStringList out;
    for (const QString& text : list)
        out << AsWritten(text);
    return out;
}

QString g_input;
QString g_written;

void Fail(const char* what, const QString& expected, const QString& got) {
    std::fprintf(stderr, "%s: wrote %s, read %s\n", what, expected.toUtf8().toHex(' ').constData(),
                 got.toUtf8().toHex(' ').constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Paths beside the executable and the autostart entry need an application;
    // the autostart entry is looked for in the scratch folder.
    static QCoreApplication app(*argc, *argv);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ScratchPath(QStringLiteral("config"))));
    SetSecretStore(std::make_unique<TNoKeyring>());
    g_input = ScratchPath(QStringLiteral("settings.ini"));
    g_written = ScratchPath(QStringLiteral("written.ini"));
    SetSettingsFileForRun(g_input);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteScratch(g_input, data, size);
    TSettings settings;
    (void)settings.LoadSettings();
    QStringList values;
    {
        const TSettingsStore store(g_input);
        QStringList history;
        (void)ReadStringList(store, QStringLiteral("History"), QStringLiteral("History"), history);
        (void)ReadSectionValueList(store, kMainSection, values);
        (void)store.ReadDate(kMainSection, QStringLiteral("LastCheck"), {});
    }
    // A damaged file is set aside as the user's confirmation would, so the next
    // input starts clean.
    if (SettingsFileDamaged())
        AcceptDamagedSettingsFile(g_input);

    QFile::remove(g_written);
    {
        TSettingsStore out(g_written);
        out.WriteString(kMainSection, QStringLiteral("UName"), settings.sName);
        (void)WriteStringList(out, QStringLiteral("History"), QStringLiteral("History"), true,
                              values);
        if (!out.Flush()) {
            std::fprintf(stderr, "settings not written\n");
            std::abort();
        }
    }
    const TSettingsStore back(g_written);
    const QString name = back.ReadString(kMainSection, QStringLiteral("UName"), {});
    if (name != AsWritten(settings.sName))
        Fail("login", settings.sName, name);
    QStringList again;
    (void)ReadStringList(back, QStringLiteral("History"), QStringLiteral("History"), again);
    const QStringList expected = AsWritten(values);
    for (qsizetype i = 0; i < std::max(expected.size(), again.size()); ++i)
        if (expected.value(i) != again.value(i))
            Fail("list value", expected.value(i), again.value(i));
    if (SettingsFileDamaged()) {
        std::fprintf(stderr, "the file written reads as damaged\n");
        std::abort();
    }
    return 0;
}

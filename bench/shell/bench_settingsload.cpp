// Loads of hostile start-up files, timed:
//   bench_settings_load [keys]   a settings file with that many keys (200,000
//                                by default) and one of 16 MB, then language
//                                files of 3 million keys and of 2 MB (refused).
#include "core/settingsstore.h"
#include "core/veluralng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// keys spread over a few sections, as history lists would be.
QByteArray SettingsText(qint64 keys, qint64 valueSize) {
    QByteArray text;
    const QByteArray value(valueSize, 'v');
    for (qint64 i = 0; i < keys; ++i) {
        if (i % 50000 == 0)
            text += "[Section" + QByteArray::number(i / 50000) + "]\n";
        text += "Key" + QByteArray::number(i) + '=' + value + '\n';
    }
    return text;
}

void TimeSettings(const QString& path, const QByteArray& text, const char* what) {
    WriteFile(path, text);
    QElapsedTimer timer;
    timer.start();
    const TSettingsStore store(path);
    const qint64 ms = timer.elapsed();
    std::printf("settings %s (%.1f MB): %lld ms, last key %s\n", what, text.size() / 1048576.0,
                static_cast<long long>(ms),
                store.ValueExists(QStringLiteral("Section0"), QStringLiteral("Key0")) ? "found"
                                                                                      : "MISSING");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 keys = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200000;
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    TimeSettings(ini, SettingsText(keys, 1), "keys");
    TimeSettings(ini, SettingsText(16 * 1048576 / 80, 64), "16 MB");

    // One far beyond the size of any language, and one within the size with
    // far too many texts.
    const auto timeLanguage = [&dir](const QByteArray& text, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        WriteFile(path, text);
        bool refused = false;
        SetLangRefusedReporter([&refused](const QString&) { refused = true; });
        QElapsedTimer timer;
        timer.start();
        LangFileName = path;
        LangString(QStringLiteral("main"), QStringLiteral("k1"), {});
        std::printf("language file %s (%.1f MB): %lld ms, %s\n", name, text.size() / 1048576.0,
                    static_cast<long long>(timer.elapsed()), refused ? "refused" : "LOADED");
    };
    QByteArray lang("[main]\n");
    for (int i = 0; i < 3000000; ++i)
        lang += "k" + QByteArray::number(i) + "=v\n";
    timeLanguage(lang, "Huge.vlng");
    lang.truncate(lang.lastIndexOf('\n', (2 << 20) - 1) + 1);
    timeLanguage(lang, "Many.vlng");
    return 0;
}

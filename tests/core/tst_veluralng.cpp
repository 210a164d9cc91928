/*
 * Tests the language-file loader behind LangString: how sections and entries are parsed,
 * case-insensitive lookup, reports of duplicates and refused files, encodings, when a file is
 * reloaded, choosing a file from a language folder, Qt's own translated texts, plural forms, and
 * lookups while the language changes. The global LangFileName drives loading: as
 * reloadFollowsPathOnly shows, a file is read only when that name differs from LoadedLangFileName,
 * so each test writes a fresh numbered file. init installs reporters that collect duplicate keys
 * and refused paths in member lists, and cleanup removes them and resets the language folder.
 */
#include "core/veluralng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

namespace {

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

class TstVeluraLng : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counter behind the file names in m_dir; it only grows, so no name is reused.
    int m_files = 0;
    // Keys given to the duplicate reporter since init.
    QStringList m_reported;
    // Paths given to the refused reporter since init.
    QStringList m_refused;

    // Every call writes a new file, so each test starts from a path never loaded.
    QString writeFile(const QByteArray& bytes) {
        // Files are named lang1.vlng, lang2.vlng and so on; the pre-increment makes the first one
        // 1.
        const QString path = m_dir.filePath(QStringLiteral("lang%1.vlng").arg(++m_files));
        QFile file(path);
        // A short write aborts the run, so no test ever reads a partial file.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    void useLanguage(const QByteArray& bytes) { LangFileName = writeFile(bytes); }

private Q_SLOTS:
    void init() {
        m_reported.clear();
        m_refused.clear();
        // The lambdas capture this; cleanup clears them after every test.
        SetLangDuplicateReporter([this](const QString& key) { m_reported.append(key); });
        SetLangRefusedReporter([this](const QString& path) { m_refused.append(path); });
    }
    void cleanup() {
        SetLangDuplicateReporter({});
        SetLangRefusedReporter({});
        // An empty folder brings back the default, the shipped files beside the test.
        SetLanguageFolder({});
    }

    void lookup_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty value is a value") << "main"
                                                << "Empty"
                                                << "";
        QTest::newRow("missing key") << "main"
                                     << "Missing"
                                     << "def";
        QTest::newRow("missing section") << "nowhere"
                                         << "WinTitle"
                                         << "def";
        QTest::newRow("section and key ignore case") << "MAIN"
                                                     << "wintitle"
                                                     << "Velura Test";
        // In "Key = Value" the blank before '=' stays part of the key "Key ", and the value keeps
        // its leading blank.
        QTest::newRow("blank before = belongs to key") << "main"
                                                       << "Key"
                                                       << "def";
        QTest::newRow("key with trailing blank") << "main"
                                                 << "Key "
                                                 << " Value";
        // An upper-case <CRLF> becomes CR LF. A lone CR also ends the Msg line in the file.
        QTest::newRow("<CRLF> is a line break") << "main"
                                                << "Msg"
                                                << "Line one\r\nLine two";
        QTest::newRow("<crlf> is not") << "main"
                                       << "Low"
                                       << "a<crlf>b";
        QTest::newRow("value keeps '='") << "main"
                                         << "Eq"
                                         << "a=b";
        // " \t Padded=  value \t\x01" is trimmed at both ends, control byte included, but the two
        // blanks after '=' remain.
        QTest::newRow("line trimmed, inner blanks kept") << "main"
                                                         << "Padded"
                                                         << "  value";
        // A line whose first non-blank character is ';' is a comment even after leading blanks,
        // while ';' later in a key is plain text.
        QTest::newRow("blank-prefixed comment") << "main"
                                                << "; note"
                                                << "def";
        QTest::newRow("';' inside a key") << "main"
                                          << "x;y"
                                          << "1";
        // '[' without a closing ']' is an entry whose key is "[abc".
        QTest::newRow("'[' without ']' is an entry") << "main"
                                                     << "[abc"
                                                     << "1";
        QTest::newRow("line without '='") << "main"
                                          << "no equals sign"
                                          << "def";
        // A second header spelled [Main] adds to the first section rather than replacing it.
        QTest::newRow("repeated header merges") << "main"
                                                << "Later"
                                                << "merged";
        // "[other Section]" is found as "other SECTION": inner blanks are kept and case is
        // ignored.
        QTest::newRow("inner blanks of a header") << "other SECTION"
                                                  << "Inner"
                                                  << "v";
        QTest::newRow("non-Latin key ignores case") << "main"
                                                    << "КЛЮЧ"
                                                    << "значение";
        // Lines before the first header are dropped; not even an empty section name finds them.
        QTest::newRow("entry before any header skipped") << ""
                                                         << "Orphan"
                                                         << "def";
    }
    void lookup() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        useLanguage("Orphan=before any section\r\n"
                    "[main]\r\n"
                    "WinTitle=Velura Test\n"
                    "Empty=\n"
                    "Key = Value\n"
                    "Msg=Line one<CRLF>Line two\r"
                    "Low=a<crlf>b\n"
                    "Eq=a=b\n"
                    " \t Padded=  value \t\x01\n"
                    "  \t; note=1\n"
                    "x;y=1\n"
                    "[abc=1\n"
                    "no equals sign\n"
                    "[other Section]\n"
                    "Inner=v\n"
                    "[Main]\n"
                    "Later=merged\n"
                    "Ключ=значение\n");
        QCOMPARE(LangString(section, key, QStringLiteral("def")), expected);
        // No key repeats in this file, so the duplicate reporter stays silent for every row.
        QVERIFY(m_reported.isEmpty());
    }

    void duplicateKeyReportedFirstValueWins() {
        // The key appears three times in main, across two headers; the same key under [other] is
        // not a duplicate.
        useLanguage("[main]\nKEY=first\nOther=x\n[other]\nkey=elsewhere\n"
                    "[MAIN]\nkey=second\nKey=third\n");
        QCOMPARE(LangString("main", "Key", "def"), QStringLiteral("first"));
        QCOMPARE(LangString("other", "KEY", "def"), QStringLiteral("elsewhere"));
        // Each later occurrence is reported in its own spelling and in file order, "key" then
        // "Key", and the first value stays.
        QCOMPARE(m_reported, (QStringList{"key", "Key"}));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[main]\r\nHello=Привіт<CRLF>світ\r\n");
        // Both rows must decode to the same text, with <CRLF> expanded after decoding.
        QTest::newRow("utf-16 with bom") << Utf16Le(text);
        QTest::newRow("cp1251") << QByteArray("[main]\nHello=\xCF\xF0\xE8\xE2\xB3\xF2<CRLF>"
                                              "\xF1\xE2\xB3\xF2\n");
    }
    void encodings() {
        QFETCH(QByteArray, bytes);
        useLanguage(bytes);
        QCOMPARE(LangString("main", "hello", "def"), QStringLiteral("Привіт\r\nсвіт"));
    }

    void reloadFollowsPathOnly() {
        const QString path = writeFile("[s]\nk=one\nonly=old\n");
        LangFileName = path;
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("one"));

        // Same path again: the changed file is not read.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[s]\nk=two\n");
        file.close();
        LangFileName = path;
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("one"));

        // A missing file keeps the table but still counts as loaded.
        LangFileName = m_dir.filePath("missing.vlng");
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("one"));
        // LoadedLangFileName follows LangFileName even though nothing was read.
        QCOMPARE(LoadedLangFileName, LangFileName);

        // Back to the first path: a real load replaces the whole table.
        LangFileName = path;
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("two"));
        QCOMPARE(LangString("s", "only", "def"), QStringLiteral("def"));
    }

    // Files no language needs are refused with a report, and the texts loaded
    // before stay; a FIFO must not block the lookup.
    void absurdFilesRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("too many keys") << "keys";
        QTest::newRow("too large") << "large";
    }
    void absurdFilesRefused() {
        QFETCH(QString, kind);
        // A good table is loaded first, so a refusal shows as its text staying.
        useLanguage("[s]\nk=kept\n");
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("kept"));
        QString path;
        if (kind == "fifo") {
            path = m_dir.filePath(QStringLiteral("fifo%1.vlng").arg(++m_files));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "keys") {
            QByteArray many("[s]\n");
            // 20001 keys in one section, a count the test expects to be refused.
            for (int i = 0; i < 20001; ++i)
                many += "k" + QByteArray::number(i) + "=v\n";
            path = writeFile(many);
        } else {
            // 3 << 20 gives one value of 3,145,728 bytes.
            path = writeFile("[s]\nk=" + QByteArray(3 << 20, 'x') + "\n");
        }
        LangFileName = path;
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("kept"));
        // Exactly one refusal report, naming the new path.
        QCOMPARE(m_refused, QStringList{path});
        QVERIFY(m_reported.isEmpty());
    }

    // The shipped file grows with every window; a repeated key would greet each
    // user with a message box.
    void shippedEnglishFile() {
        // QFINDTESTDATA gives an empty string when the file is not found, which the next check
        // catches.
        const QString path = QFINDTESTDATA("../../resources/veluralng/English.vlng");
        QVERIFY(!path.isEmpty());
        LangFileName = path;
        QCOMPARE(GetWinTitle(), QStringLiteral("Velura SMS"));
        QCOMPARE(m_reported, QStringList());
    }

    void winTitle() {
        useLanguage("[main]\nWinTitle=Мій SMS\n");
        QCOMPARE(GetWinTitle(), QStringLiteral("Мій SMS"));
        // Without WinTitle, the title falls back to the application's display name.
        useLanguage("[main]\n");
        QCOMPARE(GetWinTitle(), QGuiApplication::applicationDisplayName());
    }

    void selectLanguage_data() {
        QTest::addColumn<bool>("withEnglish");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fileName");
        // SelectLanguage takes lang by reference and may rewrite it; chosen is the value lang
        // holds afterwards.
        QTest::newRow("exact") << true << "English"
                               << "English"
                               << "English.vlng";
        // The file name is matched in any case, while lang keeps the caller's spelling.
        QTest::newRow("case differs") << true << "DEUTSCH"
                                      << "DEUTSCH"
                                      << "deutsch.VLNG";
        QTest::newRow("no file: English") << true << "Klingon"
                                          << "English"
                                          << "English.vlng";
        QTest::newRow("empty: English") << true << ""
                                        << "English"
                                        << "English.vlng";
        // A name with path parts is not used, even though deutsch.VLNG exists; English is chosen
        // instead.
        QTest::newRow("not a plain name") << true << "../veluralng/deutsch"
                                          << "English"
                                          << "English.vlng";
        // Without English.vlng, LangFileName still names it although the file is absent.
        QTest::newRow("English missing too") << false << "Klingon"
                                             << "English"
                                             << "English.vlng";
    }
    void selectLanguage() {
        QFETCH(bool, withEnglish);
        QFETCH(QString, lang);
        QFETCH(QString, chosen);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString folder = dir.filePath("veluralng");
        QVERIFY(QDir().mkpath(folder));
        // Polski.pl.vlng carries a second dot and notes.txt another extension; the language list
        // shows "Polski" and leaves out notes.
        QStringList files{"deutsch.VLNG", "Polski.pl.vlng", "notes.txt"};
        if (withEnglish)
            files.append("English.vlng");
        for (const QString& name : files) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        SetLanguageFolder(folder);

        SelectLanguage(lang);
        QCOMPARE(lang, chosen);
        QCOMPARE(LangFileName, folder + "/" + fileName);
        QCOMPARE(QFileInfo::exists(LangFileName), withEnglish || chosen != "English");
        // The order is case-insensitive: "deutsch" sorts before "English".
        QCOMPARE(AvailableLanguages(), withEnglish ? QStringList({"deutsch", "English", "Polski"})
                                                   : QStringList({"deutsch", "Polski"}));
    }

    // Qt's own texts (message box buttons, file dialogs) follow our language,
    // also when it is switched back.
    void qtTextsFollowTheLanguage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("yes");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("Russian") << "Russian" << QString("&Да") << QString("Отмена");
        // UKRAINIAN is matched regardless of case.
        QTest::newRow("Ukrainian") << "UKRAINIAN" << QString("Т&ак") << QString("Скасувати");
        // Switching back must bring back Qt's untranslated English texts, so the earlier
        // translation cannot linger.
        QTest::newRow("English again") << "English"
                                       << "&Yes"
                                       << "Cancel";
    }
    void qtTextsFollowTheLanguage() {
        QFETCH(QString, lang);
        QFETCH(QString, yes);
        QFETCH(QString, cancel);
        SetLanguageFolder({}); // the shipped files beside the test
        SelectLanguage(lang);
        // QPlatformTheme is the context under which Qt translates its standard button texts.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), yes);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    }

    // A count takes its noun's form by the language's rule; a form the file
    // lacks falls back to the English text.
    void counts_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        // English: 1 takes "one" and every other count takes "many", as 0, 3 and 21 show.
        QTest::newRow("English 1") << "English" << 1 << "1 one";
        QTest::newRow("English 0") << "English" << 0 << "0 many";
        QTest::newRow("English 21") << "English" << 21 << "21 many";
        QTest::newRow("English 3") << "English" << 3 << "3 many";
        // Russian: a count ending in 1 but not 11 takes "one" (1, 21); one ending in 2–4 but not
        // 12–14 takes "few" (3, 22); all others take "many" (0, 11, 12, 114).
        QTest::newRow("Russian 1") << "Russian" << 1 << "1 one";
        QTest::newRow("Russian 21") << "Russian" << 21 << "21 one";
        QTest::newRow("Russian 11") << "Russian" << 11 << "11 many";
        QTest::newRow("Russian 3") << "Russian" << 3 << "3 few";
        QTest::newRow("Russian 22") << "Russian" << 22 << "22 few";
        QTest::newRow("Russian 12") << "Russian" << 12 << "12 many";
        QTest::newRow("Russian 114") << "Russian" << 114 << "114 many";
        QTest::newRow("Russian 0") << "Russian" << 0 << "0 many";
        QTest::newRow("Ukrainian 102") << "Ukrainian" << 102 << "102 few";
        // Lower-case "ukrainian" gets an empty file, so the English pair is used, still chosen by
        // the Ukrainian rule: 21 takes the singular "%d number" and 5 the plural.
        QTest::newRow("Ukrainian without forms") << "ukrainian" << 5 << "5 numbers";
        QTest::newRow("Ukrainian without forms, 21") << "ukrainian" << 21 << "21 number";
    }
    void counts() {
        QFETCH(QString, language);
        QFETCH(int, count);
        QFETCH(QString, text);
        QTemporaryDir dir;
        // The file is named after the language, and LangFileName is the only place the language is
        // given.
        QFile file(dir.filePath(language + ".vlng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (language != "ukrainian")
            file.write("[S]\nN.one=%d one\nN.few=%d few\nN.many=%d many\n");
        file.close();
        LangFileName = file.fileName();
        QCOMPARE(LangCount("S", "N", count, "%d number", "%d numbers"), text);
    }

    void formatLangText() {
        // %d and %s are filled in order from the arguments, and placeholders inside an argument
        // are left as they are.
        QCOMPARE(FormatLangText("Line %d. Wrong number \"%s\".", {"3", "%s%d"}),
                 QString("Line 3. Wrong number \"%s%d\"."));
        // Without arguments, the placeholders stay unchanged.
        QCOMPARE(FormatLangText("%s file exists", {}), QString("%s file exists"));
    }

    // Workers look texts up while the language switches back and forth: each
    // lookup gets one language's text whole, never a table being replaced.
    void lookupWhileLanguageSwitches() {
        const QString first = writeFile("[main]\nWord=one\n");
        const QString second = writeFile("[main]\nWord=two\n");
        // Switches go through SetLangFileName rather than assigning the LangFileName global as the
        // other tests do.
        SetLangFileName(first);
        std::atomic<bool> stop = false;
        std::atomic<int> wrong = 0;
        std::atomic<int> lookups = 0;
        QList<QThread*> workers;
        for (int i = 0; i < 3; ++i) {
            // The three workers capture the atomics by reference, so each one is waited on before
            // those locals go out of scope.
            workers << QThread::create([&] {
                while (!stop) {
                    const QString word = LangString("main", "Word", "none");
                    if (word != u"one" && word != u"two")
                        ++wrong;
                    ++lookups;
                }
            });
            workers.last()->start();
        }
        // Switches until every worker has looked up well past a few switches.
        for (int i = 0; i < 200 || lookups < 3000; ++i) {
            // Odd i selects the first file and even i the second; the main thread checks that each
            // switch takes effect at once.
            SetLangFileName(i % 2 ? first : second);
            QCOMPARE(LangString("main", "Word", "none"), i % 2 ? "one" : "two");
        }
        stop = true;
        for (QThread* worker : workers) {
            worker->wait();
            delete worker;
        }
        // No worker ever saw a text other than "one" or "two".
        QCOMPARE(wrong.load(), 0);
    }
};

QTEST_MAIN(TstVeluraLng)
#include "tst_veluralng.moc"

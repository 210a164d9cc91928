// Every text the program looks up exists in each language file, and the files
// name the same texts, so a window cannot ship half translated.
#include "translationkeys.h"

#include <QTest>

namespace {

const QStringList kLanguages = {QStringLiteral("English"), QStringLiteral("Russian"),
                                QStringLiteral("Ukrainian")};

} // namespace

class TstTranslations : public QObject {
    Q_OBJECT
    TScan m_scan;
    QHash<QString, TLanguageFile> m_files;

private Q_SLOTS:
    void initTestCase() {
        m_scan = ScanSources();
        for (const QString& language : kLanguages)
            m_files.insert(language, ReadLanguageFile(language));
    }

    // A new helper or table must be listed, and a listed one must still find keys:
    // otherwise the texts it carries would go unchecked.
    void everyLookupIsSeen() {
        QVERIFY2(m_scan.unlisted.isEmpty(), qPrintable(m_scan.unlisted.join(u'\n')));
        QVERIFY2(m_scan.unusedShapes.isEmpty(), qPrintable(m_scan.unusedShapes.join(u'\n')));
        QVERIFY(m_scan.uses.size() > 100);
    }

    void languageFile_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : kLanguages)
            QTest::newRow(qPrintable(language)) << language;
    }

    // Each file has every text the program looks up, each once, and exactly the
    // texts English names: the controls' texts live in the files alone.
    void languageFile() {
        QFETCH(QString, language);
        const TLanguageFile& file = m_files.value(language);
        QVERIFY2(file.duplicates.isEmpty(), qPrintable(file.duplicates.join(u'\n')));

        QStringList missing;
        for (const TUse& use : m_scan.uses)
            if (!file.ids.contains(use.id))
                missing.append(use.id + QStringLiteral("  (") + use.where + u')');
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));

        const QSet<QString>& english = m_files.value(QStringLiteral("English")).ids;
        QStringList notInEnglish = QSet<QString>(file.ids).subtract(english).values();
        QStringList onlyInEnglish = QSet<QString>(english).subtract(file.ids).values();
        notInEnglish.sort();
        onlyInEnglish.sort();
        QVERIFY2(notInEnglish.isEmpty(), qPrintable(notInEnglish.join(u'\n')));
        QVERIFY2(onlyInEnglish.isEmpty(), qPrintable(onlyInEnglish.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"

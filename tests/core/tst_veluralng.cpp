#include "veluralng.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A label that sets its own text: translation must leave it alone.
class OwnTextLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A label subclass that asks to be translated like a plain label.
class LinkLabel : public QLabel {
    Q_OBJECT
    Q_CLASSINFO("VeluraLangKind", "QLabel")
public:
    using QLabel::QLabel;
};

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

} // namespace

class TstVeluraLng : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    QStringList m_reported;

    // Every call writes a new file, so each test starts from a path never loaded.
    QString writeFile(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("lang%1.vlng").arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    void useLanguage(const QByteArray& bytes) { LangFileName = writeFile(bytes); }

private Q_SLOTS:
    void init() {
        m_reported.clear();
        SetLangDuplicateReporter([this](const QString& key) { m_reported.append(key); });
    }
    void cleanup() {
        SetLangDuplicateReporter({});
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
        QTest::newRow("blank before = belongs to key") << "main"
                                                       << "Key"
                                                       << "def";
        QTest::newRow("key with trailing blank") << "main"
                                                 << "Key "
                                                 << " Value";
        QTest::newRow("<CRLF> is a line break") << "main"
                                                << "Msg"
                                                << "Line one\r\nLine two";
        QTest::newRow("<crlf> is not") << "main"
                                       << "Low"
                                       << "a<crlf>b";
        QTest::newRow("value keeps '='") << "main"
                                         << "Eq"
                                         << "a=b";
        QTest::newRow("line trimmed, inner blanks kept") << "main"
                                                         << "Padded"
                                                         << "  value";
        QTest::newRow("blank-prefixed comment") << "main"
                                                << "; note"
                                                << "def";
        QTest::newRow("';' inside a key") << "main"
                                          << "x;y"
                                          << "1";
        QTest::newRow("'[' without ']' is an entry") << "main"
                                                     << "[abc"
                                                     << "1";
        QTest::newRow("line without '='") << "main"
                                          << "no equals sign"
                                          << "def";
        QTest::newRow("repeated header merges") << "main"
                                                << "Later"
                                                << "merged";
        QTest::newRow("inner blanks of a header") << "other SECTION"
                                                  << "Inner"
                                                  << "v";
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
                    "Later=merged\n");
        QCOMPARE(LangString(section, key, QStringLiteral("def")), expected);
        QVERIFY(m_reported.isEmpty());
    }

    void duplicateKeyReportedFirstValueWins() {
        useLanguage("[main]\nKEY=first\nOther=x\n[other]\nkey=elsewhere\n"
                    "[MAIN]\nkey=second\nKey=third\n");
        QCOMPARE(LangString("main", "Key", "def"), QStringLiteral("first"));
        QCOMPARE(LangString("other", "KEY", "def"), QStringLiteral("elsewhere"));
        QCOMPARE(m_reported, (QStringList{"key", "Key"}));
    }

    void encodings_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("[main]\r\nHello=Привіт<CRLF>світ\r\n");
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
        QCOMPARE(LoadedLangFileName, LangFileName);

        // Back to the first path: a real load replaces the whole table.
        LangFileName = path;
        QCOMPARE(LangString("s", "k", "def"), QStringLiteral("two"));
        QCOMPARE(LangString("s", "only", "def"), QStringLiteral("def"));
    }

    // The shipped file grows with every window; a repeated key would greet each
    // user with a message box.
    void shippedEnglishFile() {
        const QString path = QFINDTESTDATA("../../resources/veluralng/English.vlng");
        QVERIFY(!path.isEmpty());
        LangFileName = path;
        QCOMPARE(GetWinTitle(), QStringLiteral("Velura SMS"));
        QCOMPARE(m_reported, QStringList());
    }

    void winTitle() {
        useLanguage("[main]\nWinTitle=Мій SMS\n");
        QCOMPARE(GetWinTitle(), QStringLiteral("Мій SMS"));
        useLanguage("[main]\n");
        QCOMPARE(GetWinTitle(), QGuiApplication::applicationDisplayName());
    }

    void translateForm() {
        QWidget window;
        window.setWindowTitle("Title");
        auto* layout = new QVBoxLayout(&window);
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        auto* lblName = add(new QLabel("Name"), "lblName");
        auto* lblKeep = add(new QLabel("Keep"), "lblKeep");
        auto* lblOwn = add(new OwnTextLabel("Own"), "lblOwn");
        auto* lblLink = add(new LinkLabel("Link"), "lblLink");
        auto* btnSend = static_cast<QPushButton*>(add(new QPushButton("Send"), "btnSend"));
        auto* chbSave = static_cast<QCheckBox*>(add(new QCheckBox("Save"), "chbSave"));
        auto* edtFrom = static_cast<QLineEdit*>(add(new QLineEdit, "edtFrom"));
        auto* gbOpts = static_cast<QGroupBox*>(add(new QGroupBox("Options"), "gbOpts"));
        auto* rdbNow = new QRadioButton("Now", gbOpts);
        rdbNow->setObjectName("rdbNow");
        auto* cmbType = static_cast<QComboBox*>(add(new QComboBox, "cmbType"));
        cmbType->addItem("a", 10);
        cmbType->addItem("b", 20);
        cmbType->addItem("c", 30);
        cmbType->setCurrentIndex(1);
        auto* vstList = static_cast<QTreeWidget*>(add(new QTreeWidget, "vstList"));
        vstList->setHeaderLabels({"Name", "Number"});
        auto* chkList = static_cast<QListWidget*>(add(new QListWidget, "chkList"));
        auto* first = new QListWidgetItem("x", chkList);
        first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
        first->setCheckState(Qt::Checked);
        auto* tabs = new QTabWidget; // unnamed: the page's name is the key
        layout->addWidget(tabs);
        auto* tsMain = new QWidget;
        tsMain->setObjectName("tsMain");
        tabs->addTab(tsMain, "Main");
        auto* actSend = new QAction("Send now", &window);
        actSend->setObjectName("actSend");
        // An embedded view keeps its own section's texts.
        auto* view = add(new QWidget, "frmView");
        auto* lblInView = new QLabel("In view", view);
        lblInView->setObjectName("lblName");
        TranslateForm(view, "View");

        useLanguage("[Form]\n"
                    "WinTitle=Вікно\n"
                    "lblName=Ім'я\n"
                    "lblOwn=Translated\n"
                    "lblLink=Посилання\n"
                    "btnSend=Надіслати\n"
                    "btnSend.hint=Send it\n"
                    "chbSave=Зберегти\n"
                    "chbSave.Hint=Remember\n"
                    "edtFrom.TextHint=Sender\n"
                    "gbOpts=Налаштування\n"
                    "rdbNow=Зараз\n"
                    "cmbType.items=One<CRLF>Two\n"
                    "vstList.columns.1=Phone\n"
                    "chkList.items=x<CRLF>y\n"
                    "tsMain=Головна\n"
                    "actSend=Go\n"
                    "actSend.hint=Send the message\n");

        for (int pass = 1; pass <= 2; ++pass) {
            TranslateForm(&window, "form");
            QCOMPARE(window.windowTitle(), QStringLiteral("Вікно"));
            QCOMPARE(static_cast<QLabel*>(lblName)->text(), QStringLiteral("Ім'я"));
            QCOMPARE(static_cast<QLabel*>(lblKeep)->text(), QStringLiteral("Keep"));
            QCOMPARE(static_cast<QLabel*>(lblOwn)->text(), QStringLiteral("Own"));
            QCOMPARE(static_cast<QLabel*>(lblLink)->text(), QStringLiteral("Посилання"));
            QCOMPARE(btnSend->text(), QStringLiteral("Надіслати"));
            QCOMPARE(btnSend->toolTip(), QStringLiteral("Send it"));
            QCOMPARE(chbSave->text(), QStringLiteral("Зберегти"));
            QCOMPARE(chbSave->toolTip(), QStringLiteral("Remember"));
            QCOMPARE(edtFrom->placeholderText(), QStringLiteral("Sender"));
            QCOMPARE(gbOpts->title(), QStringLiteral("Налаштування"));
            QCOMPARE(rdbNow->text(), QStringLiteral("Зараз"));
            QCOMPARE(cmbType->count(), 2);
            QCOMPARE(cmbType->itemText(0), QStringLiteral("One"));
            QCOMPARE(cmbType->itemData(0).toInt(), 10);
            QCOMPARE(cmbType->currentIndex(), 1);
            QCOMPARE(vstList->headerItem()->text(0), QStringLiteral("Name"));
            QCOMPARE(vstList->headerItem()->text(1), QStringLiteral("Phone"));
            QCOMPARE(chkList->count(), 2);
            QCOMPARE(chkList->item(0)->checkState(), Qt::Checked);
            QCOMPARE(chkList->item(1)->text(), QStringLiteral("y"));
            QCOMPARE(chkList->item(1)->checkState(), Qt::Unchecked);
            QCOMPARE(tabs->tabText(0), QStringLiteral("Головна"));
            QCOMPARE(actSend->text(), QStringLiteral("Go"));
            QCOMPARE(actSend->toolTip(), QStringLiteral("Send the message"));
            QCOMPARE(lblInView->text(), QStringLiteral("In view"));
        }
    }

    // An action's tool tip follows its text until a hint is set; a language
    // without hints must not pin the previous language's text there.
    void languageSwitchKeepsDerivedToolTip() {
        QWidget window;
        auto* action = new QAction("Open", &window);
        action->setObjectName("actOpen");
        useLanguage("[f]\nactOpen=Відкрити\n");
        TranslateForm(&window, "f");
        useLanguage("[f]\nactOpen=Öffnen\n");
        TranslateForm(&window, "f");
        QCOMPARE(action->toolTip(), QStringLiteral("Öffnen"));
    }

    void embeddedViewKeepsWindowTitle() {
        QWidget window;
        auto* view = new QWidget(&window);
        view->setWindowTitle("View");
        useLanguage("[v]\nWinTitle=Translated\n");
        TranslateForm(view, "v");
        QCOMPARE(view->windowTitle(), QStringLiteral("View"));
    }

    void selectLanguage_data() {
        QTest::addColumn<bool>("withEnglish");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("exact") << true << "English"
                               << "English"
                               << "English.vlng";
        QTest::newRow("case differs") << true << "DEUTSCH"
                                      << "DEUTSCH"
                                      << "deutsch.VLNG";
        QTest::newRow("no file: English") << true << "Klingon"
                                          << "English"
                                          << "English.vlng";
        QTest::newRow("empty: English") << true << ""
                                        << "English"
                                        << "English.vlng";
        QTest::newRow("not a plain name") << true << "../veluralng/deutsch"
                                          << "English"
                                          << "English.vlng";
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
        QCOMPARE(AvailableLanguages(), withEnglish ? QStringList({"deutsch", "English", "Polski"})
                                                   : QStringList({"deutsch", "Polski"}));
    }
};

QTEST_MAIN(TstVeluraLng)
#include "tst_veluralng.moc"

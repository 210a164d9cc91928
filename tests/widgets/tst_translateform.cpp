/*
 * Tests TranslateForm, which sets the texts of a form's named widgets from a section of a language
 * file. Keys are object names, with suffixes for hints, placeholders, items and columns. Each test
 * writes a new file through useLanguage, points LangFileName at it, then calls TranslateForm with
 * a section name. The checks cover widgets that must be left alone, item data, check states and
 * the current index surviving a change of items, and a second pass giving the same result as the
 * first.
 */
#include "core/veluralng.h"
#include "widgets/translateform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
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

} // namespace

class TstTranslateForm : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Makes each file name unique; the first call writes lang1.vlng and the second lang2.vlng.
    int m_files = 0;

    // Every call writes a new file, so each test starts from a path never loaded.
    void useLanguage(const QByteArray& bytes) {
        const QString path = m_dir.filePath(QStringLiteral("lang%1.vlng").arg(++m_files));
        QFile file(path);
        // A failed or short write aborts the whole run, since a test would otherwise read a file
        // other than the one it wrote.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        LangFileName = path;
    }

private Q_SLOTS:
    void translateForm() {
        QWidget window;
        window.setWindowTitle("Title");
        auto* layout = new QVBoxLayout(&window);
        // Names the widget and adds it to the layout. The lambda returns QWidget*, hence the
        // static_casts below.
        auto add = [&](QWidget* w, const char* name) {
            w->setObjectName(name);
            layout->addWidget(w);
            return w;
        };
        auto* lblName = add(new QLabel("Name"), "lblName");
        auto* lblKeep = add(new QLabel("Keep"), "lblKeep");
        // Has a key, lblOwn, yet must keep "Own".
        auto* lblOwn = add(new OwnTextLabel("Own"), "lblOwn");
        // The class info makes it translated as a QLabel, so its key applies.
        auto* lblLink = add(new LinkLabel("Link"), "lblLink");
        auto* btnSend = static_cast<QPushButton*>(add(new QPushButton("Send"), "btnSend"));
        auto* chbSave = static_cast<QCheckBox*>(add(new QCheckBox("Save"), "chbSave"));
        auto* edtFrom = static_cast<QLineEdit*>(add(new QLineEdit, "edtFrom"));
        auto* gbOpts = static_cast<QGroupBox*>(add(new QGroupBox("Options"), "gbOpts"));
        auto* rdbNow = new QRadioButton("Now", gbOpts);
        rdbNow->setObjectName("rdbNow");
        auto* cmbType = static_cast<QComboBox*>(add(new QComboBox, "cmbType"));
        // The data values 10, 20 and 30 and current index 1 check that translation replaces item
        // texts only.
        cmbType->addItem("a", 10);
        cmbType->addItem("b", 20);
        cmbType->addItem("c", 30);
        cmbType->setCurrentIndex(1);
        auto* vstList = static_cast<QTreeWidget*>(add(new QTreeWidget, "vstList"));
        // Only column 1 has a key, so column 0 must keep "Name".
        vstList->setHeaderLabels({"Name", "Number"});
        auto* chkList = static_cast<QListWidget*>(add(new QListWidget, "chkList"));
        // The checked item "x" must stay checked after translation, and the added "y" must come in
        // unchecked.
        auto* first = new QListWidgetItem("x", chkList);
        first->setFlags(first->flags() | Qt::ItemIsUserCheckable);
        first->setCheckState(Qt::Checked);
        auto* tabs = new QTabWidget; // unnamed: the page's name is the key
        layout->addWidget(tabs);
        auto* tsMain = new QWidget;
        tsMain->setObjectName("tsMain");
        tabs->addTab(tsMain, "Main");
        // Not in the layout; it is reached only as a child of window.
        auto* actSend = new QAction("Send now", &window);
        actSend->setObjectName("actSend");
        // An embedded view keeps its own section's texts.
        auto* view = add(new QWidget, "frmView");
        auto* lblInView = new QLabel("In view", view);
        lblInView->setObjectName("lblName");
        // Translated under its own section first, so the form's pass must leave lblInView alone
        // even though it shares the name lblName.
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

        // A second pass over an already translated form must give the same texts; for example, the
        // combo must still have 2 items.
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
            // Index 1 stays current, since it is still valid after the combo shrinks to 2 items.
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
        // Sets only the action's text, so its tool tip is derived from that text.
        useLanguage("[f]\nactOpen=Відкрити\n");
        TranslateForm(&window, "f");
        // The second language has no hint either, so the tool tip must follow the new text rather
        // than keep the first language's.
        useLanguage("[f]\nactOpen=Öffnen\n");
        TranslateForm(&window, "f");
        QCOMPARE(action->toolTip(), QStringLiteral("Öffnen"));
    }

    void embeddedViewKeepsWindowTitle() {
        QWidget window;
        auto* view = new QWidget(&window);
        view->setWindowTitle("View");
        useLanguage("[v]\nWinTitle=Translated\n");
        // The view has a parent, so WinTitle must not replace its window title.
        TranslateForm(view, "v");
        QCOMPARE(view->windowTitle(), QStringLiteral("View"));
    }
};

QTEST_MAIN(TstTranslateForm)
#include "tst_translateform.moc"

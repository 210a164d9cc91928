// Template files and the templates view with its editor.
#include "core/accountstate.h"
#include "filesizelimit.h"
#include "messaging/templatefiles.h"
#include "messaging/textrules.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/templates.h"
#include "testhome.h"
#include "widgets/checkgrid.h"
#include "widgets/linklabel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

const QString kLogin = QStringLiteral("templates@velura.example");

template <typename T> T* Find(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

// Runs `step` on the next modal window (editor or message box) once it is up.
void OnModal(std::function<void(QWidget*)> step) {
    QTimer::singleShot(0, [step] {
        QWidget* modal = nullptr;
        if (QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; },
                            3000))
            step(modal);
    });
}

// Fills the editor and presses OK.
void FillEditor(const QString& name, const QString& text) {
    OnModal([name, text](QWidget* modal) {
        auto* editor = qobject_cast<TfrmTemplateEdit*>(modal);
        QVERIFY(editor);
        Find<QLineEdit>(editor, "edtName")->setText(name);
        Find<TMemo>(editor, "mmText")->setPlainText(text);
        Find<QPushButton>(editor, "btnOk")->click();
    });
}

QByteArray FileBytes(const QString& name) {
    QFile file(TemplateFilePath(kLogin, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstTemplates : public QObject {
    Q_OBJECT

    std::unique_ptr<TfrmTemplateSms> StartedView() {
        auto view = std::make_unique<TfrmTemplateSms>();
        view->m_strLogin = kLogin;
        view->m_strPassword = "secret";
        view->show();
        view->Start();
        return view;
    }

private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    void init() {
        QDir(TemplateFolder(kLogin)).removeRecursively();
        EnsureTemplateFolder(kLogin);
    }

    // A name never leaves the folder and fits the file system.
    void templateNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "Greeting" << true;
        QTest::newRow("Cyrillic and blanks") << "Привіт усім" << true;
        QTest::newRow("inner dot") << "v1.2" << true;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("hidden file") << ".x" << false;
        QTest::newRow("slash") << "../../etc/x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("control character") << QString("a\tb") << false;
        QTest::newRow("blank only") << "   " << false;
        QTest::newRow("too long") << QString(126, QChar(0x0416)) << false;
    }
    void templateNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(CheckTemplateName(name).isEmpty(), accepted);
        QCOMPARE(TemplateFilePath(kLogin, name).isEmpty(), !accepted);
    }

    // Lines are joined with CR LF; a file with a byte-order mark keeps it.
    void fileEncodings() {
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "plain"), "Hello\nWorld"));
        QCOMPARE(FileBytes("plain"), QByteArray("Hello\r\nWorld"));
        QFile bom(TemplateFilePath(kLogin, "bom"));
        QVERIFY(bom.open(QIODevice::WriteOnly));
        bom.write("\xEF\xBB\xBFPrivit");
        bom.close();
        const TTemplateText read = ReadTemplate(TemplateFilePath(kLogin, "bom"));
        QVERIFY(read.ok);
        QCOMPARE(read.encoding, TTemplateEncoding::Utf8Bom);
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "bom"), "Changed", read.encoding));
        QCOMPARE(FileBytes("bom"), QByteArray("\xEF\xBB\xBF"
                                              "Changed"));
        QVERIFY(!ReadTemplate(TemplateFilePath(kLogin, "missing")).ok);
    }

    // The folder and the files are the owner's alone whatever the umask, and
    // a template saved on a full disk keeps its old text.
    void ownerOnlyAndWholeOnFullDisk() {
        QVERIFY(QDir(TemplateFolder(kLogin)).removeRecursively());
        const mode_t oldMask = ::umask(022);
        const bool made = EnsureTemplateFolder(kLogin);
        const bool written = WriteTemplate(TemplateFilePath(kLogin, "Old"), "Old text");
        ::umask(oldMask);
        QVERIFY(made && written);
        const auto mode = [](const QString& path) {
            struct stat info {};
            ::stat(QFile::encodeName(path).constData(), &info);
            return info.st_mode & 07777;
        };
        QCOMPARE(mode(TemplateFolder(kLogin)), mode_t(0700));
        QCOMPARE(mode(TemplateFilePath(kLogin, "Old")), mode_t(0600));
        {
            const TFileSizeLimit full{4};
            QVERIFY(!WriteTemplate(TemplateFilePath(kLogin, "Old"), "A new and longer text"));
        }
        QCOMPARE(FileBytes("Old"), QByteArray("Old text"));
        QCOMPARE(QDir(TemplateFolder(kLogin)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Old.txt"});
    }

    // Add, the list's one-line text, send, remove checked.
    void addSendRemove() {
        const auto view = StartedView();
        QObject otherView;
        TChangeMark templatesChanged(TAccount::TData::Templates, &otherView);
        FillEditor("Hello", "Hello\nWorld");
        Find<TLinkLabel>(view.get(), "lblAdd")->clicked();
        QCOMPARE(view->lstTemplate.Name, QStringList({"Hello"}));
        QCOMPARE(view->lstTemplate.Text, QStringList({"Hello World "}));
        QVERIFY(templatesChanged.Take());
        QCOMPARE(Find<QLabel>(view.get(), "lblFooter")->text(), "Total 1");

        // A duplicate name is refused and nothing is written.
        OnModal([](QWidget* modal) {
            auto* editor = qobject_cast<TfrmTemplateEdit*>(modal);
            QVERIFY(editor);
            Find<QLineEdit>(editor, "edtName")->setText("Hello");
            Find<TMemo>(editor, "mmText")->setPlainText("Other");
            OnModal([](QWidget* box) {
                QVERIFY(qobject_cast<QMessageBox*>(box));
                QVERIFY(qobject_cast<QMessageBox*>(box)->text().startsWith("This value is "
                                                                           "already present"));
                box->close();
            });
            Find<QPushButton>(editor, "btnOk")->click();
        });
        Find<TLinkLabel>(view.get(), "lblAdd")->clicked();
        QCOMPARE(FileBytes("Hello"), QByteArray("Hello\r\nWorld"));

        QString sent;
        connect(view.get(), &TfrmTemplateSms::SendByTemplate, this,
                [&](const QString& text) { sent = text; });
        auto* grid = Find<TCheckGrid>(view.get(), "vstTemplates");
        grid->setFocusedRecord(0);
        Find<QAction>(view.get(), "mnuSendSms")->trigger();
        QCOMPARE(sent, "Hello\nWorld");

        grid->gridModel()->setChecked(0, true);
        QCOMPARE(Find<QLabel>(view.get(), "lblFooter")->text(), "Total 1, checked 1");
        // Enter alone deletes nothing.
        QMessageBox::StandardButton offered = QMessageBox::NoButton;
        OnModal([&offered](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            offered = box->standardButton(box->defaultButton());
            box->button(QMessageBox::Yes)->click();
        });
        Find<TLinkLabel>(view.get(), "lblRemove")->clicked();
        QCOMPARE(offered, QMessageBox::No);
        QVERIFY(view->lstTemplate.IsEmpty());
        QVERIFY(!QFile::exists(TemplateFilePath(kLogin, "Hello")));
    }

    // Enter in the name saves once there is a text to save (the send view's
    // "Save" brings one); without a text it leads on to the text.
    void enterInName() {
        OnModal([](QWidget* modal) {
            auto* name = Find<QLineEdit>(modal, "edtName");
            name->clear();
            QTest::keyClicks(name, "Greeting");
            QTest::keyClick(name, Qt::Key_Return);
        });
        QWidget owner;
        QCOMPARE(SaveNewTemplate(&owner, kLogin, "Hello", "Hello there"), "Greeting");
        QCOMPARE(FileBytes("Greeting"), QByteArray("Hello there"));

        bool stayed = false;
        bool onText = false;
        OnModal([&](QWidget* modal) {
            auto* name = Find<QLineEdit>(modal, "edtName");
            QTest::keyClicks(name, "Empty");
            QTest::keyClick(name, Qt::Key_Return);
            stayed = modal->isVisible();
            onText = modal->focusWidget() == Find<TMemo>(modal, "mmText");
            static_cast<QDialog*>(modal)->reject();
        });
        QCOMPARE(SaveNewTemplate(&owner, kLogin, {}, {}), QString());
        QVERIFY(stayed);
        QVERIFY(onText);
    }

    // "Send sms" hands over the text as the template holds it: the list's
    // trailing blank would make 160 characters two parts.
    void sendAsTheTemplateHoldsIt_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("parts");
        QTest::newRow("160 characters") << QByteArray(160, 'a') << QString(160, u'a') << "1/0";
        QTest::newRow("two lines") << QByteArray("Hello\r\nWorld") << "Hello\nWorld"
                                   << "1/148";
    }
    void sendAsTheTemplateHoldsIt() {
        QFETCH(QByteArray, file);
        QFETCH(QString, sent);
        QFETCH(QString, parts);
        QFile template_(TemplateFilePath(kLogin, "T"));
        QVERIFY(template_.open(QIODevice::WriteOnly));
        template_.write(file);
        template_.close();
        const auto view = StartedView();
        QString handed;
        connect(view.get(), &TfrmTemplateSms::SendByTemplate, this,
                [&](const QString& text) { handed = text; });
        Find<TCheckGrid>(view.get(), "vstTemplates")->setFocusedRecord(0);
        Find<QAction>(view.get(), "mnuSendSms")->trigger();
        QCOMPARE(handed, sent);
        QCOMPARE(CalcSmsParts(handed).Display(), parts);
    }

    // Renaming through the menu keeps both files, by double-click only the new one.
    void rename() {
        QVERIFY(WriteTemplate(TemplateFilePath(kLogin, "Old"), "Text"));
        const auto view = StartedView();
        auto* grid = Find<TCheckGrid>(view.get(), "vstTemplates");
        grid->setFocusedRecord(0);
        FillEditor("Copy", "Text");
        Find<QAction>(view.get(), "mnuChangeTemplate")->trigger();
        QVERIFY(QFile::exists(TemplateFilePath(kLogin, "Old")));
        QVERIFY(QFile::exists(TemplateFilePath(kLogin, "Copy")));

        const int old = int(view->lstTemplate.Name.indexOf("Old"));
        FillEditor("New", "Text changed");
        Q_EMIT grid->doubleClicked(grid->gridModel()->index(grid->gridModel()->rowOf(old), 1));
        QVERIFY(!QFile::exists(TemplateFilePath(kLogin, "Old")));
        QCOMPARE(FileBytes("New"), QByteArray("Text changed"));
        QCOMPARE(view->lstTemplate.Name.size(), 2);
    }

    // A name that would leave the folder is told in the editor, which stays open.
    void nameEscapeRefused() {
        const auto view = StartedView();
        OnModal([](QWidget* modal) {
            auto* editor = qobject_cast<TfrmTemplateEdit*>(modal);
            QVERIFY(editor);
            Find<QLineEdit>(editor, "edtName")->setText("../escape");
            Find<TMemo>(editor, "mmText")->setPlainText("Text");
            OnModal([editor](QWidget* box) {
                QVERIFY(qobject_cast<QMessageBox*>(box));
                box->close();
                // Still open with what the user typed; cancelled here.
                QTimer::singleShot(0, editor, [editor] {
                    QCOMPARE(Find<QLineEdit>(editor, "edtName")->text(), "../escape");
                    Find<QPushButton>(editor, "btnCancel")->click();
                });
            });
            Find<QPushButton>(editor, "btnOk")->click();
        });
        Find<TLinkLabel>(view.get(), "lblAdd")->clicked();
        QVERIFY(view->lstTemplate.IsEmpty());
        QVERIFY(!QFile::exists(TemplateFolder(kLogin) + "/../escape.txt"));
    }

    // OK needs a name and a text that is not too long.
    void editorOk_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << "A"
                              << "Text" << true;
        QTest::newRow("no name") << " "
                                 << "Text" << false;
        QTest::newRow("blank text") << "A"
                                    << "   " << false;
        QTest::newRow("too long") << "A" << QString(1072, u'a') << false;
        QTest::newRow("longest") << "A" << QString(1071, u'a') << true;
    }
    void editorOk() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        TfrmTemplateEdit editor;
        editor.edtName->setText(name);
        editor.mmText->setPlainText(text);
        QCOMPARE(Find<QPushButton>(&editor, "btnOk")->isEnabled(), enabled);
    }
};

QTEST_MAIN(TstTemplates)
#include "tst_templates.moc"

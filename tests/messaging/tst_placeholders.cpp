// One numbering of the placeholders: the import preview heads a file's
// columns as the send preview fills them for a book made of that file.
#include "addressbooks/bookstore.h"
#include "addressbooks/importpreview/importpreview.h"
#include "core/endpoints.h"
#include "core/textfile.h"
#include "core/veluralng.h"
#include "messaging/views/hintmemo.h"
#include "messaging/views/sendsms.h"
#include "sandbox/sandboxserver.h"
#include "sandboxfixture.h"
#include "service/sendtypes.h"
#include "testhome.h"
#include "widgets/checkgrid.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// kLogin also names the folder where the imported book is written.
const QString kLogin = QStringLiteral("demo@velura.example");
const QString kPassword = QStringLiteral("demo1234");

// A missing control stops the run with qFatal, so the test never dereferences a null pointer.
template <typename T> T* Find(QObject* parent, const char* name) {
    T* child = parent->findChild<T*>(QLatin1String(name));
    if (child == nullptr)
        qFatal("no control %s", name);
    return child;
}

} // namespace

class TstPlaceholders : public QObject {
    Q_OBJECT
    TSandboxServer m_server;

private Q_SLOTS:
    void initTestCase() {
        UseScratchHome();
        START_DEMO_SERVICE_IN_ENGLISH(m_server);
    }

    // Each column's caption, put in a message, brings that column's value.
    void previewCaptionsFillTheirColumns() {
        QTemporaryDir dir;
        const QString path = dir.filePath("contacts.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Phone;Name;City;Code\n380671230001;Ann;Kyiv;A7\n");
        file.close();
        // The preview reads the file in the background, and OK becomes enabled only when it is
        // done.
        TfrmImportPreview preview(path, TListKind::Csv);
        QTRY_VERIFY(
            Find<QDialogButtonBox>(&preview, "btnBox")->button(QDialogButtonBox::Ok)->isEnabled());
        auto* table = Find<QTableWidget>(&preview, "tblPreview");
        // The table has four columns: the phone column and three data columns.
        QCOMPARE(table->columnCount(), 4);
        QStringList captions, values;
        // Starting at column 1 skips the phone column, and row 1 holds the file's data line (Ann,
        // Kyiv, A7).
        for (int c = 1; c < 4; ++c) {
            captions << table->horizontalHeaderItem(c)->text();
            values << table->item(1, c)->text();
        }
        QCOMPARE(captions.first(), "Name"); // %2%
        preview.accept();
        QVERIFY(EnsureBookFolder(kLogin));
        // The accepted rows become a local book named "Imported".
        QVERIFY(WriteTextLines(BookFilePath(kLogin, "Imported"), preview.Contacts().rows));

        TSendTypeListOwner sendTypes;
        TfrmSendSMS view;
        view.m_strLogin = kLogin;
        view.m_strPassword = kPassword;
        view.resize(900, 600);
        view.show();
        view.Start();
        TCheckGridModel* books = Find<TCheckGrid>(&view, "vstAddressBooks")->gridModel();
        int row = -1;
        // The book list fills in asynchronously, so the test retries until a row starting with
        // "Imported" appears.
        QTRY_VERIFY((row = [&] {
                        for (int r = 0; r < books->rowCount(); ++r)
                            if (books->index(r, 0).data().toString().startsWith("Imported"))
                                return r;
                        return -1;
                    }()) >= 0);
        books->setData(books->index(row, 0), Qt::Checked, Qt::CheckStateRole);
        Find<QComboBox>(&view, "edtSmsFrom")->setEditText("Velura");
        QStringList parts;
        // The captions "City" and "Code" go into the text as written, so "Hi %2%: City Code"
        // should preview as "Hi Ann: Kyiv A7".
        for (const QString& caption : captions.mid(1))
            parts << caption;
        Find<TMemo>(&view, "mmMessage")->setPlainText("Hi %2%: " + parts.join(' '));
        QTRY_COMPARE(Find<QPlainTextEdit>(&view, "mmPreview")->toPlainText(),
                     "Hi " + values.first() + ": " + values.mid(1).join(' '));
    }
};

QTEST_MAIN(TstPlaceholders)
#include "tst_placeholders.moc"

#include "addressbooks/importpreview/importpreview.h"
#include "addressbooks/importpreview/listfiledialog.h"
#include "core/settings.h"
#include "testhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

QString Contacts(const QString& name) {
    return QStringLiteral(VELURA_FIXTURES "/contacts/") + name;
}

template <class T> T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QLatin1String(name));
}

QString Summary(TfrmImportPreview& dialog) {
    return Find<QLabel>(&dialog, "lblSummary")->text();
}

QStringList Captions(TfrmImportPreview& dialog) {
    auto* table = Find<QTableWidget>(&dialog, "tblPreview");
    QStringList captions;
    for (int c = 0; c < table->columnCount(); ++c)
        captions << table->horizontalHeaderItem(c)->text();
    return captions;
}

QPushButton* Ok(TfrmImportPreview& dialog) {
    return Find<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Ok);
}

} // namespace

class TstImportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { UseScratchHome(); }

    // The guess is shown and counted; a column left out leaves the rest in
    // file order; the choice is kept for the next file of that layout.
    void chooseAndRemember() {
        TfrmImportPreview dialog(Contacts("header-semicolon-phone1.csv"), TListKind::Csv);
        QCOMPARE(dialog.objectName(), "frmImportPreview");
        QTRY_COMPARE(Summary(dialog), "2 contacts");
        QCOMPARE(Find<QTableWidget>(&dialog, "tblPreview")->rowCount(), 3);
        QCOMPARE(Find<QComboBox>(&dialog, "cbPhoneColumn")->currentIndex(), 0);
        QCOMPARE(Find<QComboBox>(&dialog, "cbPhoneColumn")->currentText(), "Column 1: Phone");
        QVERIFY(Find<QCheckBox>(&dialog, "chbHeader")->isChecked());
        QCOMPARE(Captions(dialog), (QStringList{"Phone", "Name", "%3%"}));
        QVERIFY(Ok(dialog)->isEnabled());

        auto* columns = Find<QListWidget>(&dialog, "lstColumns");
        QCOMPARE(columns->count(), 2);
        columns->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(Captions(dialog), (QStringList{"Phone", "(not taken)", "Name"}));
        QVERIFY(!Ok(dialog)->isEnabled()); // until counted again
        QTRY_VERIFY(!dialog.IsReading());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Contacts().rows,
                 (QStringList{"380671234567;Kyiv", "+442032397742;London"}));

        TfrmImportPreview again(Contacts("header-semicolon-phone1.csv"), TListKind::Csv);
        QTRY_VERIFY(!again.IsReading() && !Summary(again).isEmpty());
        QCOMPARE(again.Layout().columns, (QList<int>{2}));
        QCOMPARE(Captions(again), (QStringList{"Phone", "(not taken)", "Name"}));
    }

    // The header row taken as data is an invalid number; another phone
    // column with nothing valid leaves nothing to take.
    void changeHeaderAndPhone() {
        TfrmImportPreview dialog(Contacts("repeats-invalid.csv"), TListKind::Csv);
        QTRY_COMPARE(Summary(dialog),
                     "2 contacts; 2 repeats and 2 invalid numbers will be skipped");
        Find<QCheckBox>(&dialog, "chbHeader")->setChecked(false);
        QTRY_COMPARE(Summary(dialog),
                     "2 contacts; 2 repeats and 3 invalid numbers will be skipped");
        Find<QComboBox>(&dialog, "cbPhoneColumn")->setCurrentIndex(1);
        QCOMPARE(Captions(dialog), (QStringList{"Name", "Phone"}));
        QTRY_COMPARE(Summary(dialog), "0 contacts; 7 invalid numbers will be skipped");
        QVERIFY(!Ok(dialog)->isEnabled());
        dialog.accept(); // refused: nothing to take
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The list's own phones are repeats; a list of numbers takes the phones
    // alone and shows no columns to choose, while the choice made for the
    // columns stays kept for imports that take them.
    void knownPhonesAndPhonesOnly() {
        TfrmImportPreview dialog(Contacts("header-semicolon-phone1.csv"), TListKind::Csv, nullptr,
                                 {{"+380 67 123 45 67"}, true});
        QTRY_COMPARE(Summary(dialog), "1 contact; 1 repeat will be skipped");
        QCOMPARE(Captions(dialog), (QStringList{"Phone", "(not taken)", "(not taken)"}));
        QVERIFY(Find<QListWidget>(&dialog, "lstColumns")->isHidden());
        dialog.accept();
        QCOMPARE(dialog.Contacts().rows, QStringList{"+442032397742"});
        QCOMPARE(dialog.Layout().columns, (QList<int>{2}));
    }

    // The open and save dialogs of lists: every supported kind first when
    // opening, the chosen filter's position back, and the folder of the last
    // file chosen kept for the next dialog, opening or saving.
    void listFileDialogs() {
        QTemporaryDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        QStringList filters;
        QString shownIn;
        QString selected;
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            filters = dialog->nameFilters();
            shownIn = dialog->directory().canonicalPath();
            selected = dialog->selectedNameFilter();
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(folder + "/list.csv");
            QMetaObject::invokeMethod(
                dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); },
                Qt::QueuedConnection);
        });
        timer->start(20);
        QFile(folder + "/list.csv").open(QIODevice::WriteOnly);

        Settings().sListFolder.clear();
        const TListFileChoice opened = AskOpenListFile(nullptr, "Open");
        QCOMPARE(opened.path, folder + "/list.csv");
        QCOMPARE(opened.filterIndex, 1);
        QCOMPARE(filters.value(0), "All supported files (*.csv *.txt *.xlsx *.xls *.ods *.vcf)");
        QCOMPARE(filters.size(), 6);
        QCOMPARE(Settings().sListFolder, folder);

        shownIn.clear();
        const TListFileChoice saved = AskSaveListFile(nullptr, "Save", 4);
        QCOMPARE(shownIn, folder);
        QCOMPARE(selected, "Any file (*.*)");
        QCOMPARE(saved.filterIndex, 4);
        QCOMPARE(filters.size(), 4);
        QVERIFY(!filters.join(' ').contains("All supported"));
        delete timer;
    }

    void workbook() {
        TfrmImportPreview dialog(Contacts("header-phone2.xlsx"), TListKind::Spreadsheet);
        QTRY_COMPARE(Summary(dialog), "2 contacts; 1 repeat will be skipped");
        QCOMPARE(Captions(dialog), (QStringList{"Name", "Phone", "%3%"}));
    }

    // A header of thousands of names: the table and the choices stop at the
    // most an import takes, and the dialog says how many columns were left out.
    void wideHeader() {
        QTemporaryDir dir;
        const QString path = dir.filePath("wide.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray header = "Phone;Name";
        for (int c = 3; c <= 5000; ++c)
            header += ";Column" + QByteArray::number(c);
        file.write(header + "\r\n380671234567;Ann\r\n17077098405;Bob\r\n");
        file.close();
        TfrmImportPreview dialog(path, TListKind::Csv);
        QTRY_COMPARE(Summary(dialog), "2 contacts");
        QCOMPARE(Find<QTableWidget>(&dialog, "tblPreview")->columnCount(), kMaxImportColumns);
        QCOMPARE(Find<QComboBox>(&dialog, "cbPhoneColumn")->count(), kMaxImportColumns);
        auto* leftOut = Find<QLabel>(&dialog, "lblLeftOut");
        QVERIFY(leftOut->isVisibleTo(&dialog));
        QCOMPARE(leftOut->text(), "Only the first 256 columns are taken; 4,744 more are left out.");
        QCOMPARE(dialog.Contacts().rows, (QStringList{"380671234567;Ann", "17077098405;Bob"}));
    }

    void unreadable() {
        QTemporaryDir dir;
        TfrmImportPreview dialog(dir.filePath("gone.csv"), TListKind::Csv);
        QSignalSpy read(&dialog, &TfrmImportPreview::SampleRead);
        QVERIFY(read.wait(10000));
        QVERIFY2(dialog.Error().contains("gone.csv"), qPrintable(dialog.Error()));
        QCOMPARE(Summary(dialog), dialog.Error());
        QVERIFY(!Ok(dialog)->isEnabled());
    }

    // A long file shows its first rows at once and counts on a worker; a new
    // choice supersedes the count under way, and Cancel stops it and closes.
    void longFileCancel() {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text = "phone,name\n";
        for (int i = 0; i < 400000; ++i)
            text +=
                QByteArray::number(380670000000LL + i) + ",Name " + QByteArray::number(i) + "\n";
        file.write(text);
        file.close();
        {
            TfrmImportPreview dialog(path, TListKind::Csv);
            QSignalSpy sample(&dialog, &TfrmImportPreview::SampleRead);
            QVERIFY(sample.wait(10000));
            QCOMPARE(Find<QTableWidget>(&dialog, "tblPreview")->rowCount(), 20);
            QVERIFY(dialog.IsReading());
            Find<QCheckBox>(&dialog, "chbHeader")->setChecked(false);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsReading(), 60000);
            QCOMPARE(Summary(dialog), "400,000 contacts; 1 invalid number will be skipped");

            Find<QListWidget>(&dialog, "lstColumns")->item(0)->setCheckState(Qt::Unchecked);
            QVERIFY(dialog.IsReading());
            QVERIFY(Find<QProgressBar>(&dialog, "prbRead")->isVisibleTo(&dialog));
            Find<QDialogButtonBox>(&dialog, "btnBox")->button(QDialogButtonBox::Cancel)->click();
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(!dialog.IsReading());
        }
        // The worker ends by itself; its result finds no dialog.
        QVERIFY(LongJobPool()->waitForDone(60000));
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TstImportPreview)
#include "tst_importpreview.moc"

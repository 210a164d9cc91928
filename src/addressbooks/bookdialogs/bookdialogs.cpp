/*
 * Two dialogs shared by the book views: exporting rows to a file and asking whether to upload
 * local books. ExportBookRows lets ChooseExportKind settle the final path and format, confirms any
 * overwrite, writes under a wait cursor and reports a failure. AskUploadLocalBooks leaves out the
 * books listed in the settings section of silenced books and asks about the rest in one box. When
 * the box's check box is ticked, it adds the asked books to that list.
 */
#include "addressbooks/bookdialogs/bookdialogs.h"

#include "core/settingsstore.h"
#include "core/veluralng.h"
#include "fileformats/phonelistio.h"
#include "fileformats/spreadsheetwriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>

namespace {

// Books whose upload question the user turned off: "login/name" per entry (a
// book name holds no "/").
const QString kNoUploadSection = QStringLiteral("NoUploadQuestion");
// ReadStringList and WriteStringList keep the entries under this key prefix in that section.
const QString kNoUploadPrefix = QStringLiteral("Book");

QString BookEntry(const QString& login, const QString& name) {
    // Entries are per account: the same book name under another login is still asked about.
    return login + u'/' + name;
}

// Read around each use: the question waits for the user meanwhile.
QStringList QuietBooks() {
    const auto store = OpenSettingsStore(IsPortableMode());
    QStringList quiet;
    ReadStringList(*store, kNoUploadSection, kNoUploadPrefix, quiet);
    return quiet;
}

} // namespace

bool ExportBookRows(QWidget* parent, const QString& path, int filterIndex, const QStringList& rows,
                    int columns) {
    const QString section = QStringLiteral("PhoneBook");
    const TExportChoice choice = ChooseExportKind(path, filterIndex);
    // The check uses choice.path, which may differ from path. No is the default, and any answer
    // but Yes stops the export before the file is touched.
    if (QFileInfo::exists(choice.path) &&
        QMessageBox::question(parent, GetWinTitle(), FileExistsQuestion(choice.path),
                              QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The cursor is restored after every branch and before the warning, so the box shows with the
    // normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool saved = false;
    QString error;
    switch (choice.kind) {
    case TListKind::Text:
        saved = WriteRowsToText(choice.path, rows, columns);
        break;
    case TListKind::Csv:
        saved = WriteRowsToCsv(choice.path, rows, columns);
        break;
    case TListKind::Spreadsheet: {
        const TSpreadsheetWrite result =
            WriteSpreadsheet(choice.path, section, BookRowsToCells(rows, columns));
        // Only the spreadsheet writer can give its own error text; the text and CSV writers report
        // only success or failure.
        saved = result.outcome == TSpreadsheetWrite::Saved;
        error = result.error;
        break;
    }
    }
    QApplication::restoreOverrideCursor();
    // A spreadsheet error text takes precedence over the generic message, which names the path
    // with native separators.
    if (!saved)
        QMessageBox::warning(
            parent, GetWinTitle(),
            !error.isEmpty()
                ? error
                : FormatLangText(LangString(section, QStringLiteral("ErrWriteFile"),
                                            QStringLiteral("Cannot write the file %s.")),
                                 {QDir::toNativeSeparators(choice.path)}));
    return saved;
}

QStringList AskUploadLocalBooks(QWidget* parent, const QString& login, const QStringList& books) {
    const QStringList quiet = QuietBooks();
    // A set, so each book costs one lookup against the silenced entries.
    const QSet<QString> skipped(quiet.cbegin(), quiet.cend());
    QStringList asked;
    for (const QString& name : books)
        if (!skipped.contains(BookEntry(login, name)))
            asked.append(name);
    // When nothing is left to ask, no box is shown and no book is to be uploaded.
    if (asked.isEmpty())
        return {};
    QMessageBox box(QMessageBox::Question, GetWinTitle(),
                    LangString(QStringLiteral("messages"), QStringLiteral("toSyncBook"),
                               QStringLiteral("Do you want to upload this address book to your "
                                              "online Velura SMS account? If you decide not to "
                                              "upload the address book it will be saved on your "
                                              "computer.")),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // No is both the default and the Escape button, so Enter or Escape both decline the upload.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // The book names go in the informative text, one per line.
    box.setInformativeText(asked.join(u'\n'));
    // The check box is parented to the box and deleted with it. Its wording depends on whether one
    // book or several are named.
    auto* again = new QCheckBox(
        asked.size() == 1
            ? LangString(QStringLiteral("messages"), QStringLiteral("DontAskUploadBook"),
                         QStringLiteral("Don't ask again for this book"))
            : LangString(QStringLiteral("messages"), QStringLiteral("DontAskUploadBooks"),
                         QStringLiteral("Don't ask again for these books")),
        &box);
    again->setObjectName(QStringLiteral("chbDontAskAgain"));
    box.setCheckBox(again);
    const bool upload = box.exec() == QMessageBox::Yes;
    // The choice not to be asked again is saved whatever the answer, Yes or No.
    if (again->isChecked()) {
        // The list is read again instead of reusing quiet, since the store may change while the
        // box waits. Entries already present are not added twice.
        QStringList entries = QuietBooks();
        for (const QString& name : std::as_const(asked))
            if (!entries.contains(BookEntry(login, name)))
                entries.append(BookEntry(login, name));
        const auto store = OpenSettingsStore(IsPortableMode());
        WriteStringList(*store, kNoUploadSection, kNoUploadPrefix, true, entries);
    }
    return upload ? asked : QStringList();
}

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The questions the Pro book views and the Lite phone book window ask alike.

// Writes book rows brought to `columns` fields as the text, CSV or spreadsheet
// that path and filterIndex choose, asking first about an existing file; a
// failure is told in a box. True when the file was written.
bool ExportBookRows(QWidget* parent, const QString& path, int filterIndex, const QStringList& rows,
                    int columns);

// Asks whether to upload the account's local books, naming them; No is the
// default. The books the user asked not to be asked about again are left out
// of the question, and that choice is kept per book in the settings store.
// Returns the books to upload: empty when the answer was No or nothing was asked.
QStringList AskUploadLocalBooks(QWidget* parent, const QString& login, const QStringList& books);

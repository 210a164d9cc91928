#pragma once

#include "addressbooks/bookupload.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TStatusLine;

// Uploads the local books of the account through TBookUpload, each under a name
// no online book has. A failing step stops the upload, says which book
// failed and why, and lets the user close the dialog; the books not finished
// keep their files, the finished ones stay uploaded. A book that cannot be read
// stops the upload before anything is created for it.
class TfrmBookSynchronization : public QDialog {
    Q_OBJECT
public:
    // `books`: the names of the books to upload; empty: every local book.
    TfrmBookSynchronization(QWidget* parent, const TServiceSession& session,
                            const QStringList& books = {});
    // True when every local book was uploaded.
    static bool Run(QWidget* parent, const TServiceSession& session);

    bool bResult = false;

Q_SIGNALS:
    void helpRequested(int code);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Begin();
    void Finished(TBookUpload::TOutcome outcome);
    void Fail(const QString& name, int code, const QString& serviceText);

    QString m_strLogin;
    QStringList m_books;
    TBookUpload* m_upload;
    bool m_started = false;

    QLabel* lblBook;
    QProgressBar* prbProgress;
    TStatusLine* pnlError;
    QPushButton* btnClose;
};

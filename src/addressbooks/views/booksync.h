#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TStatusLine;

// Uploads the local books of the account: reads a book, creates an online book
// for it, sends its phones and names, and deletes the file only once the
// service has confirmed them. A failing step stops the upload, says which book
// failed and why, and lets the user close the dialog; the books not finished
// keep their files, the finished ones stay uploaded. A book that cannot be read
// stops the upload before anything is created for it.
class TfrmBookSynchronization : public QDialog {
    Q_OBJECT
public:
    // `books`: the names of the books to upload; empty: every local book.
    TfrmBookSynchronization(QWidget* parent, const QString& login, const QString& password,
                            const QStringList& books = {});
    // True when every local book was uploaded.
    static bool Run(QWidget* parent, const QString& login, const QString& password);

    bool bResult = false;

Q_SIGNALS:
    void helpRequested(int code);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Begin();
    void respOnlineList(const QByteArray& answer);
    void ProcessFirst();
    void respCreate(const QString& answer);
    void respUpload(const QString& answer);
    void FinishBook();
    void Fail(int code, const QString& serviceText);

    QString m_strLogin;
    QString m_strPassword;
    QStringList m_books;
    QStringList slPnoneBook;
    QStringList slOnlineBook;
    QString m_strName;
    QString m_strID;
    // Phones and names of the book being uploaded, read before its creation.
    QStringList m_phones;
    QStringList m_names;
    bool m_started = false;
    bool m_running = false;

    QLabel* lblBook;
    QProgressBar* prbProgress;
    TStatusLine* pnlError;
    QPushButton* btnClose;
};

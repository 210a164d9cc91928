#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TErrorLine;

// Uploads every local book of the account: creates an online book for it,
// sends its phones and names, and deletes the file only once the service has
// confirmed them. A failing step stops the upload, says which book failed and
// why, and lets the user close the dialog; the books not finished keep their
// files, the finished ones stay uploaded.
class TfrmBookSynchronization : public QDialog {
    Q_OBJECT
public:
    TfrmBookSynchronization(QWidget* parent, const QString& login, const QString& password);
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
    void respOnlineList(const QString& answer);
    void ProcessFirst();
    void respCreate(const QString& answer);
    void respUpload(const QString& answer);
    void FinishBook();
    void Fail(int code, const QString& serviceText);

    QString m_strLogin;
    QString m_strPassword;
    QStringList slPnoneBook;
    QStringList slOnlineBook;
    QString m_strName;
    QString m_strID;
    bool m_started = false;
    bool m_running = false;

    QLabel* lblBook;
    QProgressBar* prbProgress;
    TErrorLine* pnlError;
    QPushButton* btnClose;
};

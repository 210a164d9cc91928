#pragma once

#include "addressbooks/importcontacts.h"
#include "core/handback.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QTableWidget;

// The import preview: the first rows of a file as a table, the phone column,
// the header row and the columns taken (the name, %2%, then %3%...%N% in
// file order), and the summary of what an import with that choice takes. The
// first rows and then the whole file are read on a worker, with progress; a
// change of choice reads again. Cancel stops the read and closes. The choice
// made is kept per column layout in the settings and offered again.
class TfrmImportPreview : public QDialog {
    Q_OBJECT
public:
    TfrmImportPreview(const QString& path, TListKind kind, QWidget* parent = nullptr,
                      const TImportTarget& target = {});
    ~TfrmImportPreview() override;

    // Shows the preview modally; true with the contacts when the user took
    // them. A file that cannot be read is told in a message box.
    static bool Run(QWidget* parent, const QString& path, TListKind kind, TImportContacts* contacts,
                    const TImportTarget& target = {});

    TImportLayout Layout() const { return m_layout; }
    // The contacts of the last full read with the current choice.
    const TImportContacts& Contacts() const { return m_contacts; }
    // The read failed: why (names the file); empty otherwise.
    QString Error() const { return m_error; }
    bool IsReading() const { return m_reading; }

    void accept() override;
    void reject() override;

Q_SIGNALS:
    // The sample is shown, or could not be read (Error() tells).
    void SampleRead();
    // A full read ended (counted, failed or cancelled).
    void Counted();

private:
    void StartSample();
    void ShowSample(const TImportSample& sample);
    void StartCount();
    void ShowCount(TLatestOnly::TToken token, const TReadResult& result,
                   const TImportContacts& contacts);
    void ShowProgress(TLatestOnly::TToken token, int percent);
    void ShowLayout();
    void ShowLeftOut(qsizetype widest);
    void ReadLayoutFromControls();
    void CancelRead();
    QString ColumnName(int column) const;

    QString m_path;
    TListKind m_kind;
    TImportTarget m_target;
    QList<QStringList> m_rows;
    TImportLayout m_layout;
    TImportContacts m_contacts;
    QString m_error;
    qsizetype m_widest = 0; // columns of the widest record read
    bool m_reading = false;
    bool m_filling = false; // controls set from the layout, not by the user
    TLatestOnly m_latest;   // the read whose results are awaited
    std::shared_ptr<std::atomic_bool> m_cancel;

    QLabel* lblFile;
    QTableWidget* tblPreview;
    QComboBox* cbPhoneColumn;
    QCheckBox* chbHeader;
    QListWidget* lstColumns;
    QLabel* lblLeftOut;
    QLabel* lblSummary;
    QProgressBar* prbRead;
    QDialogButtonBox* btnBox;
};

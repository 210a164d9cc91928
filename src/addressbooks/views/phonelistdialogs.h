#pragma once

#include "addressbooks/importcontacts.h"
#include "service/session.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// Runs a list of requests one after another with a determinate bar and a
// Cancel button: each step starts one request and calls done() from its answer.
class TBulkRunner : public QWidget {
    Q_OBJECT
public:
    explicit TBulkRunner(QWidget* parent);
    using TStep = std::function<void(int index)>;
    // `steps` requests; `units` per step only for the bar (phones in a chunk).
    void Begin(int steps, TStep step, std::function<void(bool cancelled)> finished);
    // The answer of step `index` arrived; false stops the chain (an error).
    void Done(bool goOn);
    // The bar of `steps` requests another object runs: Step after each, End
    // when it is over; Cancel calls cancel.
    void Follow(int steps, std::function<void()> cancel);
    void Step();
    void End();
    bool running() const { return m_running; }

private:
    void Next();

    QProgressBar* prbBulk;
    QPushButton* btnCancelBulk;
    TStep m_step;
    std::function<void(bool)> m_finished;
    std::function<void()> m_cancelFollowed;
    int m_steps = 0;
    int m_index = 0;
    bool m_running = false;
    bool m_cancel = false;
};

// One step of adding phones to the exceptions (the service has no list form for
// them): the step's answer moves bulk on, whatever it says; `failed`, when set,
// hears a refused or failed step.
void AddExceptionStep(TBulkRunner* bulk, QObject* context, const TServiceSession& session,
                      const QString& phone, const QString& reason,
                      const std::function<void(int code, const QString& text)>& failed = {});

// Phone and name of one row.
class TfrmPhoneEdit : public QDialog {
    Q_OBJECT
public:
    TfrmPhoneEdit(QWidget* parent, const QString& phone, const QString& name);
    static bool Execute(QWidget* parent, QString& phone, QString& name);
    void setVisible(bool visible) override;

    bool bResult = false;
    QLineEdit* edtPhone;
    QLineEdit* edtName;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// What the add-phones dialog adds to: a phone list or the exceptions. The
// adds return false when the list took nothing (it is busy).
struct TAddPhonesTarget {
    // Typed or pasted phones and their names (reasons), name k for phone k.
    std::function<bool(QStringList phones, QStringList names)> add;
    // A file's contacts as the import preview took them for importTarget().
    std::function<bool(const TImportContacts& contacts)> addContacts;
    // The phones the list holds (repeats to a file's contacts) and the form
    // it takes contacts in.
    std::function<TImportTarget()> importTarget;
};

// Adds phones typed one by one, from a file or from the clipboard to a phone
// list (iType 0) or to the exceptions with a reason (iType 1). Stays open,
// but for a file: the list then shows its progress and the result.
class TfrmAddPhones : public QDialog {
    Q_OBJECT
public:
    TfrmAddPhones(QWidget* parent, int iType, TAddPhonesTarget target);

    int iType;
    QLabel* lblHeader;
    QLineEdit* edtPhone;
    QLabel* lblName;
    QLineEdit* edtName;
    QPushButton* btnAdd;
    QPushButton* btnLoadFromFile;
    QPushButton* btnLoadFromClipboard;
    QPushButton* btnCancel;

    // "From file" past its open dialog: the import preview of the file, then
    // its contacts to the list (tests call it directly).
    void LoadFile(const QString& path, int filterIndex = 1);
    void LoadClipboard();

private:
    void PhoneEdited(const QString& text);
    void Add();
    // False, told, when the list was busy.
    bool Taken(bool taken);

    TAddPhonesTarget m_target;
};

#pragma once

#include "widgets/embeddedview.h"

#include <QDialog>
#include <QStringList>

#include "core/accountstate.h"
#include "core/parallellists.h"

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class TCheckGrid;
class TLinkLabel;
class TMemo;

// "Template": the modal editor of a template's name and text.
class TfrmTemplateEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTemplateEdit(QWidget* parent = nullptr);

    bool bResult = false;
    bool bOverflow = false;

    QLineEdit* edtName;
    TMemo* mmText;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged();
    void UpdateOk();
    void OkClicked();

    QLabel* lblText;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Opens the editor; true with the edited name (as typed) and text on OK.
bool EditTemplate(QWidget* parent, const QString& name, const QString& text, QString* newName,
                  QString* newText);

// Opens the editor with a proposed name and text and, on OK, creates the
// template. Returns its name, or empty when cancelled, refused as a duplicate
// or not written (the user has been told).
QString SaveNewTemplate(QWidget* parent, const QString& login, const QString& name,
                        const QString& text);

// The templates view's rows.
struct TLstTemplate : TParallelLists<TLstTemplate> {
    QStringList ID;
    QStringList Name;
    QStringList Text;
    QStringList Date;
    static constexpr auto Columns() {
        using R = TLstTemplate;
        return std::array{&R::ID, &R::Name, &R::Text, &R::Date};
    }
};

// "SMS Templates": lists, adds, changes, removes and sends templates.
class TfrmTemplateSms : public TEmbeddedView {
    Q_OBJECT
public:
    explicit TfrmTemplateSms(QWidget* parent = nullptr);

    void Start() override;
    void ClearList(bool all) override;

    TLstTemplate lstTemplate;

Q_SIGNALS:
    // "Send sms": the main window opens the send view with this text.
    void SendByTemplate(const QString& text);

private:
    void LoadList(const QString& focusName = {});
    void UpdateFooter();
    void AddTemplate();
    void ChangeTemplate();
    void EditByDoubleClick(int record);
    void RemoveTemplate();
    void RemoveChecked();
    void SendTemplate();
    void ShowMenu(const QPoint& pos);
    bool WriteAfterEdit(const QString& oldName, const QString& newName, const QString& text);
    // Tells the other views; this list is changed in place or listed anew.
    void TemplatesChanged();

    TChangeMark m_templatesChanged{TAccount::TData::Templates, this};
    QLabel* lblTitle;
    TLinkLabel* lblAdd;
    TLinkLabel* lblRemove;
    TCheckGrid* vstTemplates;
    QLabel* lblFooter;
    QMenu* pmTemplates;
    QAction* mnuAddTemplate;
    QAction* mnuChangeTemplate;
    QAction* mnuRemoveTemplate;
    QAction* mnuSendSms;
};
